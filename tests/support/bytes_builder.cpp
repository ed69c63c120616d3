/*
 * Splits each UTF-16 unit into two bytes, low byte first, so U+20AC becomes AC 20 on any host.
 */
#include "support/bytes_builder.h"

namespace vamo::test {

std::vector<uint8_t> utf16Bytes(const std::u16string& units) {
  std::vector<uint8_t> out;
  out.reserve(units.size() * 2);
  for (char16_t u : units) {
    out.push_back(static_cast<uint8_t>(u & 0xFF));
    out.push_back(static_cast<uint8_t>(u >> 8));
  }
  return out;
}

}  // namespace vamo::test
