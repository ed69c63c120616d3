/*
 * Decodes simple BMP pictures into 0xRRGGBB pixels, and separately tells what would keep a loader
 * from reading one. decodeBitmap checks the headers, builds a palette for up to 8 bits a pixel,
 * proves that the rows lie inside the bytes and only then unpacks them. bitmapDamage decodes
 * nothing: it works from the headers and the file's size alone, accepts more forms, and returns
 * its finding as text. The two share no state.
 */
#include "format/bitmap_reader.h"

#include <climits>
#include <cstddef>
#include <cstdint>

#include "base/file_bytes.h"

namespace vamo {

namespace {

// Lowest byte first: 36 04 read as two bytes gives 0x0436, or 1078. It checks no bounds, so
// callers must have proved that at + size fits.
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
  // These 54 bytes cover each fixed header field read below, the last of which ends at byte 50.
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
  // Negating is harmless because the height was limited to kMaxBitmapSide either way.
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
    // Sized for each index the bit depth can express, not just the colours stored, so a pixel that
    // names a missing colour comes out black instead of reading past the table.
    palette.resize(most, 0);
    for (uint32_t i = 0; i < colours; ++i) {
      // Entries are stored blue, green, red and a fourth byte; reading three of them low byte
      // first gives 0xRRGGBB.
      palette[i] = readLe(bytes, tableAt + 4 * static_cast<size_t>(i), 3);
    }
  }

  const size_t w = static_cast<size_t>(width);
  const size_t h = static_cast<size_t>(height);
  // Five pixels of 24 bits are 120 bits, which round up to four words: 16 bytes, of which 15 hold
  // pixels.
  const size_t stride = (w * bits + 31) / 32 * 4;  // rows are padded to whole 32-bit words
  // dataAt is tested first so that the subtraction can't wrap below zero.
  if (dataAt > bytes.size() || stride * h > bytes.size() - dataAt) {
    return std::nullopt;
  }
  Bitmap bitmap;
  bitmap.width = width;
  bitmap.height = height;
  bitmap.pixels.resize(w * h);
  for (size_t y = 0; y < h; ++y) {
    // Output runs from the top, so in a bottom-up picture of 3 rows y = 0 takes stored row 2.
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
          // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by
          // 0.
          const unsigned shift = 8 - bits - static_cast<unsigned>(bit % 8);
          const unsigned index = (row[bit / 8] >> shift) & ((1u << bits) - 1);
          out[x] = palette[index];
        }
      }
    }
  }
  return bitmap;
}

// What a BMP loader needs of a picture: the file header, an info header it knows, and a colour
// table and pixel data that lie inside the file for the width, height and bit depth given.
// Puts the picture's size into width and height.
std::optional<std::string> bitmapDamage(std::span<const uint8_t> b, uint64_t fileSize,
                                        int64_t& width, int64_t& height) {
  const auto u16 = [&b](size_t at) { return static_cast<uint32_t>(b[at] | b[at + 1] << 8); };
  const auto u32 = [&b](size_t at) { return static_cast<uint32_t>(readInt32Le(&b[at])); };
  if (b.size() < 18 || b[0] != 'B' || b[1] != 'M') return "is not a BMP picture";
  const uint32_t infoSize = u32(14);
  // The 12-byte header has 16-bit sides, fields at other offsets and 3-byte colours, hence the
  // choices on core below.
  const bool core = infoSize == 12;
  if (!core && infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 108 &&
      infoSize != 124)
    return "has an info header of " + std::to_string(infoSize) + " bytes, which no loader reads";
  if (b.size() < 14 + infoSize) return std::string("ends inside its info header");
  width = core ? static_cast<int16_t>(u16(18)) : readInt32Le(&b[18]);
  height = core ? static_cast<int16_t>(u16(20)) : readInt32Le(&b[22]);
  const uint32_t planes = u16(core ? 22 : 26);
  const uint32_t bits = u16(core ? 24 : 28);
  const uint32_t compression = core ? 0 : u32(30);
  const std::string shape = std::to_string(bits) + " bits per pixel, compression " +
                            std::to_string(compression) + ", " + std::to_string(planes) + " planes";
  const bool rle = (compression == 1 && bits == 8) || (compression == 2 && bits == 4);
  const bool fields = compression == 3 && (bits == 16 || bits == 32);
  if (planes != 1 ||
      (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) ||
      !(compression == 0 || rle || fields))
    return shape + ": not a picture a BMP loader reads";
  // INT32_MIN has no positive counterpart in 32 bits, so it can't serve as a top-down height.
  if (width <= 0 || height == 0 || height == INT32_MIN)
    return "is " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
  const uint64_t colours = bits > 8 ? 0 : (!core && u32(46) != 0 ? u32(46) : 1u << bits);
  // Bit fields after a 40-byte header add three 4-byte masks ahead of the colours. A plain 4-bit
  // picture with 16 colours ends its table at 14 + 40 + 64 = 118.
  const uint64_t tableEnd =
      14 + infoSize + (fields && infoSize == 40 ? 12 : 0) + colours * (core ? 3 : 4);
  if (colours > 256 || tableEnd > fileSize)
    return "its colour table of " + std::to_string(colours) + " colours runs past the file's end";
  const uint64_t offset = u32(10);
  if (offset < 14 + infoSize || offset >= fileSize) {
    return "its pixel data offset " + std::to_string(offset) + " lies in its headers or past " +
           "the file's end at " + std::to_string(fileSize);
  }
  if (rle) return std::nullopt;  // compressed rows have no fixed size
  const uint64_t stride = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
  const uint64_t rows = static_cast<uint64_t>(height < 0 ? -height : height);
  // Divides rather than multiplies, since stride times rows could overflow 64 bits with extreme
  // sides. rows is not 0, as a zero height was turned away above.
  if (stride > (fileSize - offset) / rows) {
    return "its pixel data of " + std::to_string(rows) + " rows of " + std::to_string(stride) +
           " bytes from offset " + std::to_string(offset) + " runs past the file's end at " +
           std::to_string(fileSize);
  }
  return std::nullopt;
}

}  // namespace vamo
