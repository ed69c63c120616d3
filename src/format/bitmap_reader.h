#pragma once
// Reads the BMP pictures of the language flags: uncompressed, 1, 4, 8, 24 or 32 bits a pixel,
// rows bottom-up or top-down. The windows draw what it returns without Qt's image readers.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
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

// What any BMP loader needs of a picture (check's rule for the flags, wider than this reader):
// the file header, an info header it knows, and a colour table and pixel data that lie inside
// the file of fileSize bytes (bytes may be its beginning only) for the width, height and bit
// depth given. Puts the picture's size into width and height; nullopt when a loader reads it.
std::optional<std::string> bitmapDamage(std::span<const uint8_t> bytes, uint64_t fileSize,
                                        int64_t& width, int64_t& height);

}  // namespace vamo
