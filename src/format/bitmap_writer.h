#pragma once
// Writes uncompressed 24-bit BMP pictures (the language flags).
#include <cstdint>
#include <span>
#include <vector>

namespace vamo {

// pixels: width × height colours 0xRRGGBB, row by row from the top.
std::vector<uint8_t> encodeBitmap24(int width, int height, std::span<const uint32_t> pixels);

}  // namespace vamo
