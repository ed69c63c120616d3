// The settings reader on any text: the clamps and the language code hold, and what is written
// on closing reads back as the same settings
// (numbers too long for a line are written at the nearest value that fits).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "format/settings.h"
#include "reader_fuzz_check.h"

namespace {

bool fitsALine(long long v) {
  return v >= -99999 && v <= 999999;
}

bool same(const vamo::Settings& a, const vamo::Settings& b) {
  return a.listOrder == b.listOrder && a.languageCode == b.languageCode &&
         a.charWidth == b.charWidth && a.windowHeight == b.windowHeight &&
         a.windowWidth == b.windowWidth && a.productId == b.productId;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const vamo::Settings settings =
      vamo::parseSettings(std::string_view(reinterpret_cast<const char*>(data), size));
  FUZZ_CHECK(vamo::isUsableLanguageCode(settings.code()));
  FUZZ_CHECK(settings.windowHeight >= vamo::kMinWindowHeight);
  FUZZ_CHECK(settings.windowWidth >= vamo::kMinWindowWidth);
  // What is written reads back as it was, and after one writing it no longer changes.
  const vamo::Settings reread = vamo::parseSettings(vamo::formatSettings(settings));
  if (fitsALine(settings.charWidth) && fitsALine(settings.windowHeight) &&
      fitsALine(settings.windowWidth) && fitsALine(65536LL - settings.productId))
    FUZZ_CHECK(same(reread, settings));
  FUZZ_CHECK(same(vamo::parseSettings(vamo::formatSettings(reread)), reread));
  return 0;
}
