// Fuzzes the icon reader against a second reading of the ICO format written
// here as plainly as possible: every byte is fetched through one function
// that says when it lies outside the file, every size is worked out in 64
// bits with no room to overflow, and the pixels are read bit by bit. The two
// must agree on every image, pixel for pixel, and on what is left out.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "window/defences/icon_images.h"

namespace {

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

struct File {
  std::span<const std::uint8_t> bytes;

  // The byte at `at`, or nothing outside the file.
  [[nodiscard]] std::optional<std::uint64_t> Byte(std::uint64_t at) const {
    if (at >= bytes.size()) {
      return std::nullopt;
    }
    return bytes[at];
  }
  // A little-endian number of `count` bytes at `at`, when all lie inside.
  [[nodiscard]] std::optional<std::uint64_t> Number(std::uint64_t at, int count) const {
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
      const std::optional<std::uint64_t> byte = Byte(at + static_cast<std::uint64_t>(i));
      if (!byte) {
        return std::nullopt;
      }
      value = value * 256 + *byte;
    }
    return value;
  }
  // The bit `bit` of the bytes from `at` on, the highest bit of a byte first.
  [[nodiscard]] std::optional<std::uint64_t> Bit(std::uint64_t at, std::uint64_t bit) const {
    const std::optional<std::uint64_t> byte = Byte(at + bit / 8);
    if (!byte) {
      return std::nullopt;
    }
    return (*byte >> (7 - bit % 8)) % 2;
  }
};

// The image of the directory entry `n`; nothing when the entry's image is
// not one of the kinds read (uncompressed BMP of 1, 4, 8, 24 or 32 bits,
// its AND mask whole but for 32 bits), or any part of it lies outside its
// data, or outside the file.
std::optional<corvalet::IconImage> PlainImage(const File& file, std::uint64_t n) {
  const std::uint64_t entry = 6 + 16 * n;
  const std::uint64_t listed_width = file.Byte(entry).value_or(0);
  const std::uint64_t listed_height = file.Byte(entry + 1).value_or(0);
  const std::uint64_t size = file.Number(entry + 8, 4).value_or(0);
  const std::uint64_t offset = file.Number(entry + 12, 4).value_or(0);
  // The image's data, which must lie wholly inside the file; its parts are
  // read only inside it.
  if (offset + size > file.bytes.size()) {
    return std::nullopt;
  }
  const File data{file.bytes.subspan(offset, size)};

  const std::optional<std::uint64_t> header = data.Number(0, 4);
  const std::optional<std::uint64_t> width = data.Number(4, 4);
  const std::optional<std::uint64_t> doubled = data.Number(8, 4);
  const std::optional<std::uint64_t> planes = data.Number(12, 2);
  const std::optional<std::uint64_t> bits = data.Number(14, 2);
  const std::optional<std::uint64_t> compression = data.Number(16, 4);
  const std::optional<std::uint64_t> used = data.Number(32, 4);
  if (!header || !width || !doubled || !planes || !bits || !compression || !used ||
      data.bytes.size() < 40) {
    return std::nullopt;
  }
  // A header of the size of BITMAPINFOHEADER or larger, inside the data.
  if (*header < 40 || *header > data.bytes.size() || *planes != 1 || *compression != 0) {
    return std::nullopt;
  }
  if (*bits != 1 && *bits != 4 && *bits != 8 && *bits != 24 && *bits != 32) {
    return std::nullopt;
  }
  // Rows from the bottom up (a negative height, rows from the top, is not
  // read), colour and mask as two halves of the height, as listed, with 0
  // listed for 256.
  const std::uint64_t height = *doubled / 2;
  if (*width < 1 || *width > 256 || *doubled % 2 != 0 || height < 1 || height > 256 ||
      *width != (listed_width == 0 ? 256 : listed_width) ||
      height != (listed_height == 0 ? 256 : listed_height)) {
    return std::nullopt;
  }
  // The colour table: indexed images only, as many colours as it says, or
  // all that its bits can name when it says none; never more than that.
  std::uint64_t colours = 0;
  if (*bits <= 8) {
    colours = *used == 0 ? (std::uint64_t{1} << *bits) : *used;
    if (colours > (std::uint64_t{1} << *bits)) {
      return std::nullopt;
    }
  } else if (*used != 0) {
    return std::nullopt;
  }
  const std::uint64_t table = *header;
  const std::uint64_t row_bits = (*width * *bits + 31) / 32 * 32;
  const std::uint64_t mask_row_bits = (*width + 31) / 32 * 32;
  const std::uint64_t pixels = table + 4 * colours;
  const std::uint64_t mask = pixels + row_bits / 8 * height;
  if (mask > data.bytes.size()) {
    return std::nullopt;
  }
  const bool has_mask = mask + mask_row_bits / 8 * height <= data.bytes.size();
  if (!has_mask && *bits != 32) {
    return std::nullopt;
  }

  corvalet::IconImage image{static_cast<int>(*width), static_cast<int>(height), {}};
  bool any_alpha = false;
  for (std::uint64_t y = 0; y < height; ++y) {
    const std::uint64_t stored_row = height - 1 - y;
    for (std::uint64_t x = 0; x < *width; ++x) {
      std::uint64_t red = 0;
      std::uint64_t green = 0;
      std::uint64_t blue = 0;
      std::uint64_t alpha = 255;
      const std::uint64_t first_bit = stored_row * row_bits + x * *bits;
      if (*bits <= 8) {
        std::uint64_t index = 0;
        for (std::uint64_t b = 0; b < *bits; ++b) {
          index = index * 2 + data.Bit(pixels, first_bit + b).value();
        }
        if (index >= colours) {
          return std::nullopt;
        }
        blue = data.Byte(table + 4 * index).value();
        green = data.Byte(table + 4 * index + 1).value();
        red = data.Byte(table + 4 * index + 2).value();
      } else {
        const std::uint64_t at = pixels + first_bit / 8;
        blue = data.Byte(at).value();
        green = data.Byte(at + 1).value();
        red = data.Byte(at + 2).value();
        if (*bits == 32) {
          alpha = data.Byte(at + 3).value();
          any_alpha = any_alpha || alpha != 0;
        }
      }
      image.rgba.insert(image.rgba.end(),
                        {static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                         static_cast<std::uint8_t>(blue), static_cast<std::uint8_t>(alpha)});
    }
  }
  // The mask says which pixels are transparent, but for a 32-bit image
  // whose alpha says anything at all.
  if (has_mask && !(*bits == 32 && any_alpha)) {
    for (std::uint64_t y = 0; y < height; ++y) {
      for (std::uint64_t x = 0; x < *width; ++x) {
        const std::uint64_t bit = (height - 1 - y) * mask_row_bits + x;
        image.rgba[(y * *width + x) * 4 + 3] = data.Bit(mask, bit).value() == 1 ? 0 : 255;
      }
    }
  }
  return image;
}

corvalet::IconImages PlainImages(const File& file) {
  // The directory: reserved 0, kind 1 (an icon), and the number of images,
  // with room for an entry for each.
  const std::optional<std::uint64_t> reserved = file.Number(0, 2);
  const std::optional<std::uint64_t> kind = file.Number(2, 2);
  const std::optional<std::uint64_t> count = file.Number(4, 2);
  if (!reserved || !kind || !count || *reserved != 0 || *kind != 1 || *count == 0 ||
      6 + 16 * *count > file.bytes.size()) {
    return {{}, "not an icon file"};
  }
  corvalet::IconImages read;
  for (std::uint64_t n = 0; n < *count && n < corvalet::kMostIconImages; ++n) {
    if (std::optional<corvalet::IconImage> image = PlainImage(file, n)) {
      read.images.push_back(std::move(*image));
    }
  }
  if (read.images.empty()) {
    read.problem = "holds no image it can show";
  }
  return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const corvalet::IconImages read = corvalet::ReadIconImages(bytes);
  const corvalet::IconImages plain = PlainImages(File{bytes});
  Check(read.problem == plain.problem);
  Check(read.images.size() == plain.images.size());
  for (std::size_t i = 0; i < read.images.size(); ++i) {
    Check(read.images[i].width == plain.images[i].width);
    Check(read.images[i].height == plain.images[i].height);
    Check(read.images[i].rgba == plain.images[i].rgba);
  }
  // Every image is within the bounds of an icon, and so is their number.
  Check(read.images.size() <= corvalet::kMostIconImages);
  for (const corvalet::IconImage& image : read.images) {
    Check(image.width >= 1 && image.width <= corvalet::kLargestIconSide && image.height >= 1 &&
          image.height <= corvalet::kLargestIconSide);
    Check(image.rgba.size() ==
          static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4);
  }
  return 0;
}
