// The images of a Windows icon file, read by the program itself. The file
// lies in the working directory, where anyone may have put it, and a reader
// that trusts what it declares shows whatever memory lies past what it
// holds: an 8-bit image with one colour in its table and pixels of every
// index took the other 255 colours from the stack, and the icon is readable
// by every client of the display. So each image is checked whole before a
// pixel of it is made: its place in the file, its size, its kind, its
// colour table against every index its pixels use, its mask. An image that
// fails any check is left out; only the file's own bytes reach the icon.
#ifndef CORVALET_WINDOW_DEFENCES_ICON_IMAGES_H_
#define CORVALET_WINDOW_DEFENCES_ICON_IMAGES_H_

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace corvalet {

// One image: rows from the top, four bytes a pixel, red, green, blue, alpha.
struct IconImage {
  int width;
  int height;
  std::vector<std::uint8_t> rgba;
};

struct IconImages {
  std::vector<IconImage> images;  // in the file's order
  std::string problem;            // when there is none, why not, for a report
};

// The largest side of an icon's image, as the format has it.
inline constexpr int kLargestIconSide = 256;
// The most images read from one file; icons hold a handful of sizes.
inline constexpr std::size_t kMostIconImages = 16;

// Reads the images of `file`, the bytes of an ICO file: those of the BMP
// kind, uncompressed, of 1, 4, 8, 24 or 32 bits a pixel, with their AND mask
// (32-bit images may do without, their alpha standing for it). Images of the
// PNG kind, which some icons carry at 256 pixels, are left out as well.
IconImages ReadIconImages(std::span<const std::uint8_t> file);

}  // namespace corvalet

#endif  // CORVALET_WINDOW_DEFENCES_ICON_IMAGES_H_
