/*
 * Builds icon files byte by byte and checks what ReadIconImages makes of them. A Bitmap describes
 * one image, and Encode writes its header, colour table, bottom-up pixel rows and mask, each part
 * open to spoiling. Icon wraps entries in a directory with cumulative offsets. The tests check the
 * RGBA read for each supported kind and that a spoilt image is dropped: alone it gives "holds no
 * image it can show", beside a sound image it is skipped silently. They also check that a bad
 * directory gives "not an icon file", that at most kMostIconImages images are read, and the
 * program's own icon.
 */
#include "window/defences/icon_images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace corvalet {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Rgba = std::array<std::uint8_t, 4>;

constexpr Rgba kRed = {0xFF, 0, 0, 0xFF};
constexpr Rgba kGreen = {0, 0xFF, 0, 0xFF};
constexpr Rgba kClear = {0, 0, 0, 0};
// A pixel whose mask bit is set keeps its colour but reads with alpha 0.
constexpr Rgba kRedHidden = {0xFF, 0, 0, 0};  // red, under a set bit of the mask

// Little-endian: the low byte goes first, and only the low 16 bits of `value` are written.
void Put16(Bytes& bytes, unsigned value) {
  bytes.push_back(static_cast<std::uint8_t>(value));
  bytes.push_back(static_cast<std::uint8_t>(value >> 8U));
}

// Also little-endian: the low half is written first, so 0x12345678 becomes 78 56 34 12.
void Put32(Bytes& bytes, std::uint32_t value) {
  Put16(bytes, value & 0xFFFFU);
  Put16(bytes, value >> 16U);
}

// A bitmap image as an icon file holds it, built from its parts, each of
// which a case may spoil.
struct Bitmap {
  int width = 2;
  int height = 2;
  int bits = 8;
  // 40 bytes is the usual bitmap info header; Encode pads or cuts the header to whatever size this
  // says.
  std::uint32_t header_size = 40;
  std::uint16_t planes = 1;
  std::uint32_t compression = 0;
  // 0 here means no count is written, which the "all 256 by default" case relies on.
  std::uint32_t colours_used = 0;
  std::vector<Rgba> table;         // indexed images: written as blue, green, red, 0
  std::vector<unsigned> indexes;   // indexed images: one a pixel, rows from the top
  std::vector<Rgba> pixels;        // 24- and 32-bit images: one a pixel, rows from the top
  std::vector<bool> transparent;   // the mask, one a pixel; none for no mask
  std::size_t cut = 0;             // bytes cut off the end
  int listed_width = -1;           // in the directory, where it differs
  // An icon bitmap's height field counts the pixel rows and the mask rows together, so by default
  // it is twice `height`.
  std::uint32_t height_field = 0;  // the header's height, where it is not twice the height

  // Writes the fields in header order, then resizes to `header_size`, which zero-pads a 124-byte
  // header and truncates to a 12-byte one. After that come the table, the pixel rows and the mask
  // rows, and finally `cut` bytes come off the end.
  [[nodiscard]] Bytes Encode() const {
    Bytes bytes;
    Put32(bytes, header_size);
    Put32(bytes, static_cast<std::uint32_t>(width));
    Put32(bytes, height_field != 0 ? height_field : static_cast<std::uint32_t>(2 * height));
    Put16(bytes, planes);
    Put16(bytes, static_cast<unsigned>(bits));
    Put32(bytes, compression);
    for (int i = 0; i < 3; ++i) {
      Put32(bytes, 0);  // image size, resolutions
    }
    // The count of colours used; the next field, the important colours, is left at 0.
    Put32(bytes, colours_used);
    Put32(bytes, 0);
    bytes.resize(header_size, 0);
    for (const Rgba& c : table) {
      bytes.insert(bytes.end(), {c[2], c[1], c[0], 0});
    }
    const auto row_bytes = [&](int pixel_bits) {
      // Rows are padded to whole 32-bit words; for example, 9 pixels at 1 bit take (9 + 31) / 32 *
      // 4 = 4 bytes.
      return static_cast<std::size_t>((width * pixel_bits + 31) / 32 * 4);
    };
    for (int y = height - 1; y >= 0; --y) {  // from the bottom up
      Bytes row(row_bytes(bits), 0);
      for (int x = 0; x < width; ++x) {
        const auto at = static_cast<std::size_t>(y * width + x);
        if (bits <= 8) {
          const std::size_t bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(bits);
          // Indexes are packed from the most significant bit. At 4 bits, x = 0 shifts by 4 into
          // the high nibble and x = 1 shifts by 0 into the low one; at 1 bit, x = 8 lands in
          // row[1] at bit 7.
          row[bit / 8] |= static_cast<std::uint8_t>(indexes.at(at) << (8 - bits - bit % 8));
        } else {
          // Blue, green, red and alpha, as many of them as the bits hold.
          const auto bytes_each = static_cast<std::size_t>(bits / 8);
          const Rgba& c = pixels.at(at);
          // Stored as blue, green, red, alpha; a 24-bit image copies only the first three, so its
          // alpha is dropped.
          const std::array<std::uint8_t, 4> stored = {c[2], c[1], c[0], c[3]};
          std::copy_n(
              stored.begin(), bytes_each,
              row.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(x) * bytes_each));
        }
      }
      bytes.insert(bytes.end(), row.begin(), row.end());
    }
    // An empty `transparent` writes no mask rows at all.
    for (int y = height - 1; y >= 0 && !transparent.empty(); --y) {
      Bytes row(row_bytes(1), 0);
      for (int x = 0; x < width; ++x) {
        if (transparent.at(static_cast<std::size_t>(y * width + x))) {
          // One mask bit per pixel, most significant first, with a set bit marking the pixel
          // transparent.
          row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80U >> (x % 8));
        }
      }
      bytes.insert(bytes.end(), row.begin(), row.end());
    }
    // Cutting takes bytes from the mask if there is one, otherwise from the pixels.
    bytes.resize(bytes.size() - cut);
    return bytes;
  }
};

// An icon file of the given images, as data with their sizes.
struct Entry {
  int width;
  int height;
  Bytes data;
  std::uint32_t offset_shift = 0;  // moves the offset past where the data is
  std::uint32_t size_shift = 0;    // claims more data than there is
};

// Writes a 6-byte header (reserved 0, type 1, count) and then a 16-byte directory entry per image.
// The first image's data starts at 6 + 16 * count, which is 22 for one image, and each later
// offset moves on by the data before it.
Bytes Icon(const std::vector<Entry>& entries) {
  Bytes file;
  Put16(file, 0);
  Put16(file, 1);
  Put16(file, static_cast<unsigned>(entries.size()));
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(entries.size());
  for (const Entry& entry : entries) {
    // The cast to a byte wraps 256 to 0.
    file.push_back(static_cast<std::uint8_t>(entry.width));  // 256 as 0
    file.push_back(static_cast<std::uint8_t>(entry.height));
    file.insert(file.end(), {0, 0});
    Put16(file, 1);
    // Each entry lists one plane and 32 bits whatever the bitmap itself holds.
    Put16(file, 32);
    Put32(file, static_cast<std::uint32_t>(entry.data.size()) + entry.size_shift);
    Put32(file, offset + entry.offset_shift);
    offset += static_cast<std::uint32_t>(entry.data.size());
  }
  for (const Entry& entry : entries) {
    file.insert(file.end(), entry.data.begin(), entry.data.end());
  }
  return file;
}

// Lists `listed_width` in the directory when it is set, so the directory and the header can
// disagree.
Entry EntryOf(const Bitmap& bitmap) {
  return {bitmap.listed_width >= 0 ? bitmap.listed_width : bitmap.width, bitmap.height,
          bitmap.Encode()};
}

// Flattens the colours in order into the layout of an image's `rgba`, four bytes a pixel, rows
// from the top.
Bytes Pixels(std::initializer_list<Rgba> pixels) {
  Bytes bytes;
  for (const Rgba& c : pixels) {
    bytes.insert(bytes.end(), c.begin(), c.end());
  }
  return bytes;
}

// A sound 8-bit image of two colours, with one transparent pixel.
Bitmap EightBit() {
  Bitmap bitmap;
  bitmap.table = {kRed, kGreen};
  bitmap.colours_used = 2;
  // Red and green on the top row, green and red below; the last pixel is masked and reads as
  // kRedHidden.
  bitmap.indexes = {0, 1, 1, 0};
  bitmap.transparent = {false, false, false, true};
  return bitmap;
}

Bitmap TrueColour(int bits, std::vector<Rgba> pixels, std::vector<bool> transparent) {
  Bitmap bitmap;
  bitmap.bits = bits;
  bitmap.pixels = std::move(pixels);
  bitmap.transparent = std::move(transparent);
  return bitmap;
}

// Each case is one image in its own file and must read with no problem. Note that a 32-bit image
// with alpha keeps its own alpha even where every mask bit is set, and only when all of its alpha
// is 0 does the mask decide.
TEST(IconImages, ReadsEachKindOfBitmapToItsPixels) {
  const struct {
    const char* name;
    Bitmap bitmap;
    Bytes rgba;
  } cases[] = {
      {"8 bits, the mask's bit transparent", EightBit(),
       Pixels({kRed, kGreen, kGreen, kRedHidden})},
      {"8 bits, a table of all 256 by default",
       [] {
         Bitmap b = EightBit();
         b.colours_used = 0;
         b.table.resize(256, kGreen);
         // With no count given, the table holds 2^8 = 256 colours. Index 255 is green, so the
         // masked last pixel reads as green with alpha 0.
         b.indexes = {255, 0, 1, 255};
         return b;
       }(),
       Pixels({kGreen, kRed, kGreen, {0, 0xFF, 0, 0}})},
      {"4 bits, two pixels a byte",
       [] {
         Bitmap b = EightBit();
         // Three 4-bit pixels fill a byte and a half, so each row pads to 4 bytes.
         b.bits = 4;
         b.width = 3;
         b.height = 1;
         b.indexes = {1, 0, 1};
         b.transparent = {false, false, false};
         return b;
       }(),
       Pixels({kGreen, kRed, kGreen})},
      {"1 bit, nine pixels across two bytes",
       [] {
         Bitmap b = EightBit();
         b.bits = 1;
         b.width = 9;
         b.height = 1;
         // The ninth pixel falls in the top bit of the row's second byte.
         b.indexes = {1, 0, 0, 0, 0, 0, 0, 0, 1};
         b.transparent = std::vector<bool>(9, false);
         return b;
       }(),
       Pixels({kGreen, kRed, kRed, kRed, kRed, kRed, kRed, kRed, kGreen})},
      {"24 bits, the mask for alpha",
       TrueColour(24, {kRed, kGreen, kGreen, kRed}, {false, true, false, false}),
       Pixels({kRed, {0, 0xFF, 0, 0}, kGreen, kRed})},
      {"32 bits, their own alpha over the mask",
       TrueColour(32, {kRed, {0, 0xFF, 0, 0x80}, kClear, kRed}, {true, true, true, true}),
       Pixels({kRed, {0, 0xFF, 0, 0x80}, kClear, kRed})},
      {"32 bits of no alpha, the mask for it",
       TrueColour(32, {{0xFF, 0, 0, 0}, {0, 0xFF, 0, 0}, {0, 0xFF, 0, 0}, {0xFF, 0, 0, 0}},
                  {false, false, true, false}),
       Pixels({kRed, kGreen, {0, 0xFF, 0, 0}, kRed})},
      {"32 bits without a mask", TrueColour(32, {kRed, kGreen, kGreen, kRed}, {}),
       Pixels({kRed, kGreen, kGreen, kRed})},
      {"a larger header, as of later versions",
       [] {
         Bitmap b = EightBit();
         // The 84 bytes past the usual 40 are written as zeros.
         b.header_size = 124;
         return b;
       }(),
       Pixels({kRed, kGreen, kGreen, kRedHidden})},
  };
  for (const auto& [name, bitmap, rgba] : cases) {
    const IconImages read = ReadIconImages(Icon({EntryOf(bitmap)}));
    // An empty problem is how a successful read shows.
    EXPECT_EQ(read.problem, "") << name;
    ASSERT_EQ(read.images.size(), 1U) << name;
    EXPECT_EQ(read.images[0].width, bitmap.width) << name;
    EXPECT_EQ(read.images[0].height, bitmap.height) << name;
    EXPECT_EQ(read.images[0].rgba, rgba) << name;
  }
}

TEST(IconImages, LeavesOutAnImageThatFailsAnyCheck) {
  // Starts from the sound 8-bit image, applies one change to it, and wraps it as an entry.
  const auto spoilt = [](auto spoil) {
    Bitmap bitmap = EightBit();
    spoil(bitmap);
    return EntryOf(bitmap);
  };
  const struct {
    const char* name;
    Entry entry;
  } cases[] = {
      // Indexes the table does not hold: the rest would come from memory.
      {"one colour, indexes to 255", spoilt([](Bitmap& b) {
         b.colours_used = 1;
         b.table = {kRed};
         // A one-colour table with indexes 255 and 17 beyond it.
         b.indexes = {0, 255, 17, 0};
       })},
      {"an index one past the table", spoilt([](Bitmap& b) {
         // Index 2 is one past a two-colour table.
         b.indexes = {0, 1, 2, 0};
       })},
      {"more colours than the bits can name", spoilt([](Bitmap& b) {
         b.bits = 1;
         b.colours_used = 3;
         // One bit can name only two colours, yet the header claims three.
         b.table = {kRed, kGreen, kRed};
         b.indexes = {0, 1, 1, 0};
       })},
      {"a table of colours for a 24-bit image",
       [] {
         Bitmap b = TrueColour(24, {kRed, kGreen, kGreen, kRed}, {false, false, false, false});
         // A 24-bit image must carry no colour table.
         b.colours_used = 2;
         return EntryOf(b);
       }()},
      // The parts cut short: the table, the pixels, the mask.
      {"a table larger than the image", spoilt([](Bitmap& b) { b.colours_used = 200; })},
      {"the pixels cut short",
       [] {
         Bitmap b = TrueColour(32, {kRed, kGreen, kGreen, kRed}, {});
         // With no mask, the cut byte comes from the last pixel.
         b.cut = 1;
         return EntryOf(b);
       }()},
      {"the mask cut short", spoilt([](Bitmap& b) { b.cut = 1; })},
      {"no mask for 8 bits", spoilt([](Bitmap& b) { b.transparent.clear(); })},
      // Kinds the program does not read.
      {"16 bits",
       [] {
         return EntryOf(TrueColour(16, {kRed, kRed, kRed, kRed}, {}));
       }()},
      {"2 bits", spoilt([](Bitmap& b) { b.bits = 2; })},
      {"compressed", spoilt([](Bitmap& b) { b.compression = 1; })},
      {"two planes", spoilt([](Bitmap& b) { b.planes = 2; })},
      {"a header of the older, smaller kind", spoilt([](Bitmap& b) { b.header_size = 12; })},
      {"a PNG image", {16, 16, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0,  0, 13, 'I', 'H',
                                'D',  'R', 0,   0,   0,    16,   0,    0,    0, 16, 8, 6,  0,   0,
                                0,    0,   0,   0,   0,    0,    0,    0,    0, 0,  0, 0,  0}}},
      // Sizes.
      {"no width", spoilt([](Bitmap& b) {
         // A zero width also needs empty pixel and mask lists, or Encode would index past them.
         b.width = 0;
         b.indexes.clear();
         b.transparent.clear();
       })},
      {"wider than listed", spoilt([](Bitmap& b) { b.listed_width = 1; })},
      {"an odd height", spoilt([](Bitmap& b) { b.height_field = 3; })},
      {"rows from the top", spoilt([](Bitmap& b) { b.height_field = 0xFFFFFFFC; })},
      {"taller than any icon", spoilt([](Bitmap& b) { b.height_field = 2 * 257; })},
      // Its place in the file.
      {"beyond the file",
       [] {
         Entry e = EntryOf(EightBit());
         // Points the data a mebibyte past the file's end.
         e.offset_shift = 1U << 20U;
         return e;
       }()},
      {"larger than the file",
       [] {
         Entry e = EntryOf(EightBit());
         // Claims a mebibyte more data than the file holds.
         e.size_shift = 1U << 20U;
         return e;
       }()},
      {"larger than any file",
       [] {
         Entry e = EntryOf(EightBit());
         e.size_shift = 0xFFFFFFF0;
         return e;
       }()},
  };
  // Each spoilt entry is read twice: alone it gives no images and the problem, and placed before a
  // sound entry it is skipped so only the sound one is read.
  for (const auto& [name, entry] : cases) {
    const IconImages read = ReadIconImages(Icon({entry}));
    EXPECT_TRUE(read.images.empty()) << name;
    EXPECT_EQ(read.problem, "holds no image it can show") << name;
    // Beside a sound image, that one is shown alone.
    const IconImages beside = ReadIconImages(Icon({entry, EntryOf(EightBit())}));
    EXPECT_EQ(beside.problem, "") << name;
    ASSERT_EQ(beside.images.size(), 1U) << name;
    EXPECT_EQ(beside.images[0].rgba, Pixels({kRed, kGreen, kGreen, kRedHidden})) << name;
  }
}

TEST(IconImages, RefusesWhatIsNoIconFile) {
  const Bytes sound = Icon({EntryOf(EightBit())});
  // Copies the sound file and overwrites one byte. Bytes 0 and 1 are the reserved field, 2 and 3
  // the type (2 being a cursor), and 4 and 5 the count. Twelve bytes is less than the 22 of header
  // plus one entry, and a count of 200 needs 6 + 16 * 200 bytes of directory.
  const auto changed = [&](std::size_t at, std::uint8_t value) {
    Bytes bytes = sound;
    bytes[at] = value;
    return bytes;
  };
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"empty", {}},
      {"a directory cut short", Bytes(sound.begin(), sound.begin() + 12)},
      {"reserved not zero", changed(0, 1)},
      {"a cursor", changed(2, 2)},
      {"no images", changed(4, 0)},
      {"more images than it lists room for", changed(4, 200)},
  };
  for (const auto& [name, file] : cases) {
    const IconImages read = ReadIconImages(file);
    EXPECT_TRUE(read.images.empty()) << name;
    EXPECT_EQ(read.problem, "not an icon file") << name;
  }
}

TEST(IconImages, ReadsNoMoreThanItsShareOfImages) {
  // Four more identical entries than the limit, of which only kMostIconImages are read.
  const std::vector<Entry> entries(kMostIconImages + 4, EntryOf(EightBit()));
  EXPECT_EQ(ReadIconImages(Icon(entries)).images.size(), kMostIconImages);
}

TEST(IconImages, ReadsTheProgramsOwnIcon) {
  std::ifstream file(std::string(CORVALET_SOURCE_DIR) + "/icon.ico", std::ios::binary);
  const Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const IconImages read = ReadIconImages(bytes);
  ASSERT_EQ(read.images.size(), 3U);
  for (std::size_t i = 0; i < 3; ++i) {
    // Images of 16, 32 and 48 pixels square, in the file's order.
    EXPECT_EQ(read.images[i].width, 16 * (i + 1));
    EXPECT_EQ(read.images[i].height, 16 * (i + 1));
  }
  // The middle of the smallest, as the window manager showed it when Tk's
  // Img package read the file.
  const IconImage& small = read.images[0];
  // Row 8, column 8 of the 16-wide image, at 4 bytes a pixel: (8 * 16 + 8) * 4 = 544.
  const std::size_t middle = (8 * 16 + 8) * 4;
  EXPECT_EQ(Bytes(small.rgba.begin() + middle, small.rgba.begin() + middle + 4),
            Bytes({0x6E, 0x8D, 0xA8, 0xFF}));
}

}  // namespace
}  // namespace corvalet
