// Reading an ICO file's images, each checked whole before a pixel of it is
// made.
#include "window/defences/icon_images.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>

namespace corvalet {
namespace {

// Little-endian fields of the file, read only within their bounds.
class Bytes {
 public:
  explicit Bytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  [[nodiscard]] std::size_t size() const { return bytes_.size(); }

  // The `length` bytes at `offset`, when all of them lie inside.
  [[nodiscard]] std::optional<Bytes> Slice(std::size_t offset, std::size_t length) const {
    if (offset > bytes_.size() || length > bytes_.size() - offset) {
      return std::nullopt;
    }
    return Bytes(bytes_.subspan(offset, length));
  }

  // Callers read only at offsets they have checked against size().
  [[nodiscard]] std::uint8_t U8(std::size_t at) const { return bytes_[at]; }
  [[nodiscard]] std::uint16_t U16(std::size_t at) const {
    return static_cast<std::uint16_t>(bytes_[at] | (bytes_[at + 1] << 8U));
  }
  [[nodiscard]] std::uint32_t U32(std::size_t at) const {
    return static_cast<std::uint32_t>(U16(at)) | (static_cast<std::uint32_t>(U16(at + 2)) << 16U);
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

constexpr std::size_t kDirectoryHeader = 6;
constexpr std::size_t kDirectoryEntry = 16;
constexpr std::size_t kInfoHeader = 40;  // BITMAPINFOHEADER

// The bytes of one row of a bitmap of `width` pixels: padded to 32 bits.
std::size_t RowBytes(std::size_t width, std::size_t bits) { return (width * bits + 31) / 32 * 4; }

// The image of the directory entry at `entry`, or nothing where any check
// fails.
std::optional<IconImage> ReadImage(const Bytes& file, std::size_t entry) {
  // The entry: width and height (0 for 256), colours, reserved, planes,
  // bits, the image's size and its offset in the file.
  const std::size_t listed_width = file.U8(entry) == 0 ? kLargestIconSide : file.U8(entry);
  const std::size_t listed_height = file.U8(entry + 1) == 0 ? kLargestIconSide : file.U8(entry + 1);
  const std::optional<Bytes> data = file.Slice(file.U32(entry + 12), file.U32(entry + 8));
  if (!data || data->size() < kInfoHeader) {
    return std::nullopt;  // outside the file, or too short for a header; a PNG's is
  }

  // The bitmap's own header: its size, width, height (twice the image's:
  // the colours, then the mask), planes, bits a pixel, compression, and the
  // colours its table holds.
  const std::uint32_t header = data->U32(0);
  const auto width = static_cast<std::int32_t>(data->U32(4));
  const auto doubled_height = static_cast<std::int32_t>(data->U32(8));
  const std::uint16_t planes = data->U16(12);
  const std::uint16_t bits = data->U16(14);
  const std::uint32_t compression = data->U32(16);
  const std::uint32_t colours_used = data->U32(32);
  if (header < kInfoHeader || header > data->size() || planes != 1 || compression != 0 ||
      (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) || width < 1 ||
      width > kLargestIconSide || doubled_height % 2 != 0 || doubled_height < 2 ||
      doubled_height / 2 > kLargestIconSide || static_cast<std::size_t>(width) != listed_width ||
      static_cast<std::size_t>(doubled_height / 2) != listed_height) {
    return std::nullopt;
  }
  const auto columns = static_cast<std::size_t>(width);
  const auto rows = static_cast<std::size_t>(doubled_height / 2);

  // The colour table, of indexed images alone, and never more colours than
  // an index of theirs can name.
  const std::size_t most_colours = bits <= 8 ? std::size_t{1} << bits : 0;
  const std::size_t colours = bits <= 8 && colours_used == 0 ? most_colours : colours_used;
  if (colours > most_colours) {
    return std::nullopt;
  }
  const std::optional<Bytes> table = data->Slice(header, colours * 4);
  const std::size_t colour_rows = RowBytes(columns, bits);
  const std::size_t mask_rows = RowBytes(columns, 1);
  const std::optional<Bytes> pixels = data->Slice(header + colours * 4, colour_rows * rows);
  if (!table || !pixels) {
    return std::nullopt;
  }
  // A 32-bit image may go without its mask; every other needs it whole.
  const std::optional<Bytes> mask =
      data->Slice(header + colours * 4 + colour_rows * rows, mask_rows * rows);
  if (!mask && bits != 32) {
    return std::nullopt;
  }

  IconImage image{width, doubled_height / 2, std::vector<std::uint8_t>(columns * rows * 4)};
  bool any_alpha = false;
  for (std::size_t y = 0; y < rows; ++y) {
    const std::size_t row = (rows - 1 - y) * colour_rows;  // stored from the bottom up
    for (std::size_t x = 0; x < columns; ++x) {
      std::uint8_t* out = &image.rgba[(y * columns + x) * 4];
      if (bits <= 8) {
        const std::size_t bit = x * bits;
        const std::size_t index =
            (pixels->U8(row + bit / 8) >> (8 - bits - bit % 8)) & ((1U << bits) - 1);
        if (index >= colours) {
          return std::nullopt;  // a colour the table does not hold
        }
        out[0] = table->U8(index * 4 + 2);
        out[1] = table->U8(index * 4 + 1);
        out[2] = table->U8(index * 4);
        out[3] = 0xFF;
      } else {
        const std::size_t at = row + x * (bits / 8);
        out[0] = pixels->U8(at + 2);
        out[1] = pixels->U8(at + 1);
        out[2] = pixels->U8(at);
        out[3] = bits == 32 ? pixels->U8(at + 3) : 0xFF;
        any_alpha = any_alpha || (bits == 32 && out[3] != 0);
      }
    }
  }
  // The mask's set bits are transparent, unless a 32-bit image's alpha
  // says it all: there the mask is a fallback for older writers.
  if (mask && !(bits == 32 && any_alpha)) {
    for (std::size_t y = 0; y < rows; ++y) {
      const std::size_t row = (rows - 1 - y) * mask_rows;
      for (std::size_t x = 0; x < columns; ++x) {
        const bool transparent = ((mask->U8(row + x / 8) >> (7 - x % 8)) & 1U) != 0;
        image.rgba[(y * columns + x) * 4 + 3] = transparent ? 0 : 0xFF;
      }
    }
  }
  return image;
}

}  // namespace

IconImages ReadIconImages(std::span<const std::uint8_t> file_bytes) {
  const Bytes file(file_bytes);
  // The directory: reserved, 0; the kind, 1 for an icon; the number of images.
  if (file.size() < kDirectoryHeader || file.U16(0) != 0 || file.U16(2) != 1 || file.U16(4) == 0 ||
      file.size() < kDirectoryHeader + kDirectoryEntry * file.U16(4)) {
    return {{}, "not an icon file"};
  }
  IconImages read;
  const std::size_t count = std::min<std::size_t>(file.U16(4), kMostIconImages);
  for (std::size_t i = 0; i < count; ++i) {
    if (std::optional<IconImage> image = ReadImage(file, kDirectoryHeader + i * kDirectoryEntry)) {
      read.images.push_back(std::move(*image));
    }
  }
  if (read.images.empty()) {
    read.problem = "holds no image it can show";
  }
  return read;
}

}  // namespace corvalet
