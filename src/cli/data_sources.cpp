/*
 * Converts library and protocol sources from and to JSON, and reads tone settings from JSON and
 * small pictures from text. The JSON readers walk the document with helpers that carry the path of
 * the current field; the first wrong one throws, and guarded() turns that into the returned
 * message. A library or protocol that passes field by field then goes to its validator for the
 * rules on the whole. The picture reader goes line by line and returns its messages directly. In
 * every reader nullopt means success.
 */
#include "cli/data_sources.h"

#include <cstdio>
#include <limits>
#include <map>

namespace vamo::cli {

namespace {

// Thrown only inside this file, so that a deep field can name itself and give up.
struct FieldError {
  // The finished text, path and problem together, as the caller of the reader gets it.
  std::string message;
};

// Never returns, so the helpers can go on after a failed check as if the value were good.
[[noreturn]] void fail(const std::string& field, const std::string& problem) {
  throw FieldError{field + ": " + problem};
}

// Calls nest to build deep paths: at("programs[3].steps", 1) gives "programs[3].steps[1]".
std::string at(const std::string& field, size_t index) {
  return field + "[" + std::to_string(index) + "]";
}

// The result refers into the document, which must outlive it. An empty field means the top level,
// where the name stands without a leading dot. Callers run onlyKeys() first, because find() on
// something that is not an object would be reported as a missing member.
const nlohmann::json& member(const nlohmann::json& object, const std::string& field,
                             const char* name) {
  auto it = object.find(name);
  if (it == object.end()) fail(field.empty() ? name : field + "." + name, "missing");
  return *it;
}

// A misspelt name is refused instead of being ignored, which matters most for optional members:
// their absence would otherwise silently select the default.
void onlyKeys(const nlohmann::json& object, const std::string& field,
              std::initializer_list<const char*> keys) {
  if (!object.is_object()) fail(field, "must be an object");
  for (auto it = object.begin(); it != object.end(); ++it) {
    bool known = false;
    for (const char* key : keys) known = known || it.key() == key;
    if (!known) fail(field.empty() ? it.key() : field + "." + it.key(), "not a field here");
  }
}

// Hands the value back so that the check can wrap a member() call.
const nlohmann::json& array(const nlohmann::json& value, const std::string& field) {
  if (!value.is_array()) fail(field, "must be an array");
  return value;
}

int64_t integer(const nlohmann::json& value, const std::string& field, int64_t lo, int64_t hi) {
  const std::string range =
      "must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
  if (value.is_number_unsigned()) {
    // Compared as unsigned before the cast, since a value above the int64_t maximum would turn
    // negative in it.
    if (value.get<uint64_t>() > static_cast<uint64_t>(hi)) fail(field, range);
    return static_cast<int64_t>(value.get<uint64_t>());
  }
  // A number written with a fraction is refused even when it is whole, such as 3.0.
  if (!value.is_number_integer()) fail(field, range);
  const auto v = value.get<int64_t>();
  if (v < lo || v > hi) fail(field, range);
  return v;
}

double real(const nlohmann::json& value, const std::string& field, double lo, double hi) {
  if (!value.is_number() || value.get<double>() < lo || value.get<double>() > hi) {
    // dump() prints the bounds briefly, 20.0 where std::to_string would give 20.000000.
    fail(field,
         "must be a number from " + nlohmann::json(lo).dump() + " to " + nlohmann::json(hi).dump());
  }
  return value.get<double>();
}

// Held in 64 bits so that sums and parsed values can be compared with them before any narrowing.
constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The high digit comes first: "1F" becomes 1 * 16 + 15 = 31. Both cases of letter are accepted,
// while paramsHex() writes capitals.
std::array<uint8_t, 9> params(const nlohmann::json& value, const std::string& field) {
  std::array<uint8_t, 9> bytes{};
  const char* problem = "must be 18 hex digits (9 bytes)";
  if (!value.is_string()) fail(field, problem);
  const auto& text = value.get_ref<const std::string&>();
  if (text.size() != 18) fail(field, problem);
  for (size_t i = 0; i < 9; ++i) {
    const int hi = hexDigit(text[2 * i]);
    const int lo = hexDigit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) fail(field, problem);
    bytes[i] = static_cast<uint8_t>(hi * 16 + lo);
  }
  return bytes;
}

// Only FieldError becomes a message; any other exception passes through to the caller. What the
// body had already stored stays, so a target may be half filled when a message comes back.
std::optional<std::string> guarded(auto&& body) {
  try {
    body();
  } catch (const FieldError& e) {
    return e.message;
  }
  return std::nullopt;
}

}  // namespace

std::string paramsHex(const std::array<uint8_t, 9>& params) {
  std::string text;
  for (uint8_t b : params) {
    // Two digits and the terminating zero.
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", b);
    text += digits;
  }
  return text;
}

// The steps are read before the programs, whatever their order in the document, because a program
// names steps by place and may take its duration from them. On a failure the source holds only
// what was read so far and should not be used.
std::optional<std::string> librarySourceFromJson(const nlohmann::json& json,
                                                 LibrarySource& source) {
  source = {};
  auto problem = guarded([&] {
    onlyKeys(json, "", {"steps", "programs"});
    const auto& steps = array(member(json, "", "steps"), "steps");
    for (size_t i = 0; i < steps.size(); ++i) {
      const std::string field = at("steps", i);
      onlyKeys(steps[i], field, {"seconds", "params", "pad", "frequency", "span"});
      LibraryStep step;
      step.seconds = static_cast<int16_t>(
          integer(member(steps[i], field, "seconds"), field + ".seconds", 0, 32767));
      step.params = params(member(steps[i], field, "params"), field + ".params");
      step.pad =
          static_cast<uint8_t>(integer(member(steps[i], field, "pad"), field + ".pad", 0, 255));
      step.frequency = static_cast<int32_t>(integer(member(steps[i], field, "frequency"),
                                                    field + ".frequency", kInt32Min, kInt32Max));
      step.span = static_cast<int32_t>(
          integer(member(steps[i], field, "span"), field + ".span", kInt32Min, kInt32Max));
      source.steps.push_back(step);
    }
    const auto& programs = array(member(json, "", "programs"), "programs");
    for (size_t p = 0; p < programs.size(); ++p) {
      const std::string field = at("programs", p);
      onlyKeys(programs[p], field, {"number", "seconds", "steps"});
      // The number is only a check on the author's counting: programs[0] may say 1 and nothing
      // else. The order in the array decides, and the number is not stored.
      if (programs[p].contains("number") && integer(programs[p]["number"], field + ".number", 1,
                                                    65535) != static_cast<int64_t>(p + 1)) {
        fail(field + ".number",
             "must be " + std::to_string(p + 1) + ", the program's place from 1");
      }
      LibrarySourceProgram program;
      const auto& runs = array(member(programs[p], field, "steps"), field + ".steps");
      // 64 bits let the total pass the 32-bit limit and be caught below. With the longest steps,
      // 32767 seconds, 65538 places still fit and one more does not.
      int64_t sum = 0;
      for (size_t k = 0; k < runs.size(); ++k) {
        const std::string stepField = at(field + ".steps", k);
        const auto s = integer(runs[k], stepField, 0, kInt32Max);
        // Places count from 0, unlike program numbers. The check must come before the place is
        // used as an index for the sum. A step may be named more than once and then counts each
        // time.
        if (s >= static_cast<int64_t>(source.steps.size())) {
          fail(stepField, std::to_string(s) + " is not a place in steps (0 to " +
                              std::to_string(static_cast<int64_t>(source.steps.size()) - 1) + ")");
        }
        program.steps.push_back(static_cast<int32_t>(s));
        sum += source.steps[static_cast<size_t>(s)].seconds;
      }
      // A given duration is stored as it stands, without comparison with the sum here; the limit
      // on the sum applies only when the sum is used.
      if (programs[p].contains("seconds")) {
        program.seconds =
            static_cast<int32_t>(integer(programs[p]["seconds"], field + ".seconds", 0, kInt32Max));
      } else if (sum > kInt32Max) {
        fail(field + ".steps", "the steps' seconds add up to more than a program record holds");
      } else {
        program.seconds = static_cast<int32_t>(sum);
      }
      source.programs.push_back(std::move(program));
    }
  });
  // Runs only when each field was readable, so a field's own message comes before one about the
  // whole.
  if (!problem) problem = validateLibrarySource(source);
  return problem;
}

// Writes the optional number and seconds as well, so reading the result back keeps a duration that
// differs from the sum of its steps.
Json libraryJson(const LibrarySource& source) {
  Json steps = Json::array();
  for (const auto& step : source.steps) {
    steps.push_back({{"seconds", step.seconds},
                     {"params", paramsHex(step.params)},
                     {"pad", step.pad},
                     {"frequency", step.frequency},
                     {"span", step.span}});
  }
  Json programs = Json::array();
  for (size_t p = 0; p < source.programs.size(); ++p) {
    programs.push_back({{"number", p + 1},
                        {"seconds", source.programs[p].seconds},
                        {"steps", source.programs[p].steps}});
  }
  // nlohmann makes an object of a braced list when each element is a pair that begins with a
  // string; Json keeps the members in this order.
  return {{"steps", steps}, {"programs", programs}};
}

std::optional<std::string> protocolSourceFromJson(const nlohmann::json& json,
                                                  ProtocolSource& source) {
  source = {};
  auto problem = guarded([&] {
    onlyKeys(json, "", {"protocols"});
    const auto& protocols = array(member(json, "", "protocols"), "protocols");
    for (size_t p = 0; p < protocols.size(); ++p) {
      const std::string field = at("protocols", p);
      onlyKeys(protocols[p], field, {"variants"});
      const auto& variants = array(member(protocols[p], field, "variants"), field + ".variants");
      // The reference stays good through the inner loop, since source.protocols grows only at the
      // next protocol. A protocol without variants still takes its place.
      auto& target = source.protocols.emplace_back();
      for (size_t v = 0; v < variants.size(); ++v) {
        const std::string variantField = at(field + ".variants", v);
        onlyKeys(variants[v], variantField, {"programs", "electrodes"});
        ProtocolSourceVariant variant;
        const auto& programs =
            array(member(variants[v], variantField, "programs"), variantField + ".programs");
        for (size_t k = 0; k < programs.size(); ++k) {
          variant.programs.push_back(static_cast<int32_t>(
              integer(programs[k], at(variantField + ".programs", k), 1, kInt32Max)));
        }
        const auto& electrodes =
            array(member(variants[v], variantField, "electrodes"), variantField + ".electrodes");
        // Checked before the loop below, which reads exactly three elements.
        if (electrodes.size() != 3)
          fail(variantField + ".electrodes", "must be [inputA, inputB, outputC]");
        for (size_t e = 0; e < 3; ++e) {
          variant.electrodes[e] = static_cast<int32_t>(
              integer(electrodes[e], at(variantField + ".electrodes", e), kInt32Min, kInt32Max));
        }
        target.push_back(std::move(variant));
      }
    }
  });
  if (!problem) problem = validateProtocolSource(source);
  return problem;
}

Json protocolJson(const ProtocolSource& source) {
  Json protocols = Json::array();
  for (const auto& variants : source.protocols) {
    Json list = Json::array();
    for (const auto& variant : variants)
      list.push_back({{"programs", variant.programs}, {"electrodes", variant.electrodes}});
    protocols.push_back({{"variants", list}});
  }
  return {{"protocols", protocols}};
}

// The tone is not reset first, so after a failure the fields read before the wrong one have
// already changed. Nothing compares the two frequencies: endHz may be below startHz.
std::optional<std::string> toneFromJson(const nlohmann::json& json, ToneSpec& tone) {
  return guarded([&] {
    onlyKeys(json, "", {"sampleRate", "milliseconds", "startHz", "endHz", "volume"});
    tone.sampleRate =
        static_cast<int>(integer(member(json, "", "sampleRate"), "sampleRate", 8000, 96000));
    tone.milliseconds =
        static_cast<int>(integer(member(json, "", "milliseconds"), "milliseconds", 1, 5000));
    tone.startHz = real(member(json, "", "startHz"), "startHz", 20, 20000);
    tone.endHz = real(member(json, "", "endHz"), "endHz", 20, 20000);
    tone.volume = real(member(json, "", "volume"), "volume", 0, 1);
  });
}

std::optional<std::string> flagFromText(std::string_view text, FlagPicture& flag) {
  flag = {};
  // Filled as the text is read, so a colour must be defined above the first row that uses it.
  std::map<char, uint32_t> palette;
  size_t lineNumber = 0;
  while (!text.empty()) {
    // Blank lines and comments count too, so that messages match the line an editor shows.
    ++lineNumber;
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack its newline; then the rest of the text is taken and the loop ends.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::string where = "line " + std::to_string(lineNumber);
    if (line.empty() || line.front() == '#') continue;
    // Tested before rows, so a row whose second to fourth characters are " = " is taken for a
    // palette line.
    if (line.size() >= 4 && line.substr(1, 3) == " = ") {
      const std::string_view hex = line.substr(4);
      uint32_t rgb = 0;
      // Computed before the check: unsigned arithmetic may wrap on bad digits or long input, but
      // the result is then dropped. "FF8000" gives 0xFF8000.
      for (char c : hex) rgb = rgb * 16 + static_cast<uint32_t>(hexDigit(c));
      if (hex.size() != 6 ||
          hex.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
        return where + ": a colour is six hex digits, RRGGBB";
      // A later definition replaces the colour for the rows below it; pixels already stored keep
      // theirs.
      palette[line[0]] = rgb;
      continue;
    }
    // The first row sets the width and the later ones must match it, so pixels ends up with width
    // * height entries.
    if (flag.height > 0 && line.size() != static_cast<size_t>(flag.width))
      return where + ": every row must be " + std::to_string(flag.width) + " pixels wide";
    flag.width = static_cast<int>(line.size());
    for (char c : line) {
      auto it = palette.find(c);
      if (it == palette.end()) return where + ": '" + std::string(1, c) + "' is not in the palette";
      flag.pixels.push_back(it->second);
    }
    ++flag.height;
  }
  if (flag.height == 0) return std::string("no rows of pixels");
  return std::nullopt;
}

}  // namespace vamo::cli
