#include "format/bitmap_reader.h"

#include <cstddef>

namespace vamo {

namespace {

uint32_t readLe(std::span<const uint8_t> bytes, size_t at, int size) {
  uint32_t value = 0;
  for (int i = 0; i < size; ++i)
    value |= static_cast<uint32_t>(bytes[at + static_cast<size_t>(i)]) << (8 * i);
  return value;
}

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kUncompressed = 0;

}  // namespace

std::optional<Bitmap> decodeBitmap(std::span<const uint8_t> bytes) {
  if (bytes.size() < kFileHeaderSize + 40 || bytes[0] != 'B' || bytes[1] != 'M') {
    return std::nullopt;
  }
  const uint32_t dataAt = readLe(bytes, 10, 4);
  const uint32_t infoSize = readLe(bytes, 14, 4);
  // The Windows 3 header and its later, longer forms; the old OS/2 header is left to Qt.
  if (infoSize < 40 || infoSize > bytes.size() - kFileHeaderSize) {
    return std::nullopt;
  }
  const auto width = static_cast<int32_t>(readLe(bytes, 18, 4));
  const auto rawHeight = static_cast<int32_t>(readLe(bytes, 22, 4));
  const uint32_t planes = readLe(bytes, 26, 2);
  const uint32_t bits = readLe(bytes, 28, 2);
  const uint32_t compression = readLe(bytes, 30, 4);
  uint32_t colours = readLe(bytes, 46, 4);
  if (planes != 1 || compression != kUncompressed || width <= 0 || width > kMaxBitmapSide ||
      rawHeight == 0 || rawHeight < -kMaxBitmapSide || rawHeight > kMaxBitmapSide) {
    return std::nullopt;
  }
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
    return std::nullopt;
  }
  const bool topDown = rawHeight < 0;
  const int height = topDown ? -rawHeight : rawHeight;

  // The colour table follows the info header; where it says 0, it has all 2^bits colours.
  std::vector<uint32_t> palette;
  if (bits <= 8) {
    const uint32_t most = 1u << bits;
    if (colours == 0 || colours > most) colours = most;
    const size_t tableAt = kFileHeaderSize + infoSize;
    if (tableAt + 4 * static_cast<size_t>(colours) > bytes.size()) {
      return std::nullopt;
    }
    palette.resize(most, 0);
    for (uint32_t i = 0; i < colours; ++i) {
      palette[i] = readLe(bytes, tableAt + 4 * static_cast<size_t>(i), 3);
    }
  }

  const size_t w = static_cast<size_t>(width);
  const size_t h = static_cast<size_t>(height);
  const size_t stride = (w * bits + 31) / 32 * 4;  // rows are padded to whole 32-bit words
  if (dataAt > bytes.size() || stride * h > bytes.size() - dataAt) {
    return std::nullopt;
  }
  Bitmap bitmap;
  bitmap.width = width;
  bitmap.height = height;
  bitmap.pixels.resize(w * h);
  for (size_t y = 0; y < h; ++y) {
    const uint8_t* row = bytes.data() + dataAt + stride * (topDown ? y : h - 1 - y);
    uint32_t* out = bitmap.pixels.data() + y * w;
    for (size_t x = 0; x < w; ++x) {
      switch (bits) {
        case 24:
        case 32: {
          const uint8_t* p = row + x * (bits / 8);
          out[x] = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                   static_cast<uint32_t>(p[2]) << 16;
          break;
        }
        default: {
          const size_t bit = x * bits;
          const unsigned shift = 8 - bits - static_cast<unsigned>(bit % 8);
          const unsigned index = (row[bit / 8] >> shift) & ((1u << bits) - 1);
          out[x] = palette[index];
        }
      }
    }
  }
  return bitmap;
}

}  // namespace vamo
