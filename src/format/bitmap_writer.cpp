/*
 * Builds a whole BMP file in memory: two headers of 54 bytes together, then the rows from the
 * bottom up, each pixel as blue, green, red.
 */
#include "format/bitmap_writer.h"

namespace vamo {

namespace {

void put(std::vector<uint8_t>& bytes, size_t at, uint32_t value, int size) {
  for (int i = 0; i < size; ++i)
    bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

// pixels must hold at least width × height entries and neither side may be negative; nothing here
// checks it.
std::vector<uint8_t> encodeBitmap24(int width, int height, std::span<const uint32_t> pixels) {
  const size_t w = static_cast<size_t>(width);
  const size_t h = static_cast<size_t>(height);
  // A width of 5 needs 15 bytes a row and gets 16. The vector starts zeroed, so the padding stays
  // 0.
  const size_t stride = (3 * w + 3) / 4 * 4;  // rows are padded to whole 32-bit words
  const size_t headers = 14 + 40;
  std::vector<uint8_t> bytes(headers + stride * h);
  bytes[0] = 'B';
  bytes[1] = 'M';
  put(bytes, 2, static_cast<uint32_t>(bytes.size()), 4);
  put(bytes, 10, static_cast<uint32_t>(headers), 4);
  put(bytes, 14, 40, 4);
  put(bytes, 18, static_cast<uint32_t>(width), 4);
  put(bytes, 22, static_cast<uint32_t>(height), 4);  // positive: rows stored bottom-up
  put(bytes, 26, 1, 2);                              // planes
  put(bytes, 28, 24, 2);                             // bits per pixel
  put(bytes, 34, static_cast<uint32_t>(stride * h), 4);
  put(bytes, 38, 2835, 4);  // 72 dots per inch
  put(bytes, 42, 2835, 4);
  for (size_t y = 0; y < h; ++y) {
    // The top row, y = 0, goes last in the file, to match the positive height.
    uint8_t* row = bytes.data() + headers + stride * (h - 1 - y);
    for (size_t x = 0; x < w; ++x) {
      const uint32_t rgb = pixels[y * w + x];
      row[3 * x] = static_cast<uint8_t>(rgb);
      row[3 * x + 1] = static_cast<uint8_t>(rgb >> 8);
      row[3 * x + 2] = static_cast<uint8_t>(rgb >> 16);
    }
  }
  return bytes;
}

}  // namespace vamo
