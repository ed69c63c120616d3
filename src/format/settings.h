#pragma once
// The settings file "vamo.cff": six text lines, read at start-up and written on close.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vamo {

inline constexpr const char* kSettingsFileName = "vamo.cff";
inline constexpr int kMinWindowHeight = 590;
inline constexpr int kMinWindowWidth = 807;
// The product id written when the file names none: the device's own (device/device_ids.h).
inline constexpr int kSettingsDefaultProductId = 0xFC4C;

enum class ListOrder { Numerical = 0, Alphabetical = 1 };

struct Settings {
  ListOrder listOrder = ListOrder::Numerical;
  // The language line as kept: its first three characters are the code (always three ASCII
  // letters or digits), anything behind them is written back as it was read.
  std::string languageCode = "Eng";
  int32_t charWidth = 78;
  int32_t windowHeight = kMinWindowHeight;
  int32_t windowWidth = kMinWindowWidth;
  int32_t productId = kSettingsDefaultProductId;

  std::string code() const { return languageCode.substr(0, 3); }
  // Puts a new code in front of whatever followed the old one.
  void setCode(std::string_view code);
};

// True when the text can name a language's files: three ASCII letters or digits.
bool isUsableLanguageCode(std::string_view code);

// What a reader of the file may want to tell its author about values the program did not take.
struct SettingsNotes {
  // Line 6 when it gives a product id outside 1 to 65535: no USB device bears one.
  std::optional<int32_t> unusableProductValue;
};

// Reads the file's text. Lines are read into buffers of 10 (line 1) and 8 characters (lines 2
// to 6), a longer line being split; a missing line or one without a number keeps its default,
// and so does a product value that gives no USB product id.
Settings parseSettings(std::string_view text, SettingsNotes* notes = nullptr);
// Defaults when the file can't be opened.
Settings loadSettings(const std::filesystem::path& path, SettingsNotes* notes = nullptr);

// The six lines as written, each ended by CR LF.
std::string formatSettings(const Settings& settings);
// Atomic: a failure leaves the previous file whole. False when nothing could be written.
bool saveSettings(const std::filesystem::path& path, const Settings& settings);

}  // namespace vamo
