#pragma once
// Reads the BMP pictures of the language flags: uncompressed, 1, 4, 8, 24 or 32 bits a pixel,
// rows bottom-up or top-down. The windows draw what it returns without Qt's image readers.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vamo {

struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // width × height colours 0xRRGGBB, row by row from the top
};

// The largest side a flag may have; a larger picture is none the reader takes.
inline constexpr int kMaxBitmapSide = 4096;

// nullopt for anything else (compressed, bit fields, cut short, too large): such a file is left
// to the window system's own readers.
std::optional<Bitmap> decodeBitmap(std::span<const uint8_t> bytes);

}  // namespace vamo
