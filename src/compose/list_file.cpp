/*
 * Turns control lists into JSON text and JSON text back into list items. When saving,
 * listFileItems takes the items out of a ControlList, formatListFile lays them out as text and
 * writeListFile puts that text on disk. When opening, readListFile fetches the bytes and
 * parseListFile checks size, syntax, repeated keys, format, version and fields in that order, then
 * readItems checks the entries one by one against the library. The first check that fails ends the
 * reading with a ListFileProblem and no items. Nothing is kept between calls.
 */
#include "compose/list_file.h"

#include <algorithm>
#include <climits>
#include <nlohmann/json.hpp>
#include <set>
#include <string_view>
#include <system_error>

#include "base/file_bytes.h"
#include "base/u16.h"
#include "format/language_texts.h"
#include "format/program_library.h"

namespace vamo {
namespace {

using nlohmann::json;

// Builds a fresh result with no items, so returning it from the middle of a loop also drops the
// entries accepted so far. Item 0 means the file as a whole.
ListFileRead refused(ListRefusal refusal, std::string detail, int item = 0) {
  ListFileRead read;
  read.problem = ListFileProblem{refusal, std::move(detail), item};
  return read;
}

// A name from the file as a detail shows it: in quotes, cut to a length a line can hold.
std::string quoted(const std::string& text) {
  // The cut counts bytes and can split a UTF-8 character at byte 60. The replace handler puts a
  // substitute character there, where the default handler would throw. Dumping as JSON also adds
  // the quotes and escapes control characters, so the text stays on one line.
  return json(text.substr(0, 60)).dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string detail(const std::string& where, const char* what, const std::string& name) {
  std::string out = where;
  out += what;
  out += quoted(name);
  return out;
}

std::string itemPrefix(size_t index) {
  return "item " + std::to_string(index + 1) + ": ";
}

// A whole number written without a fraction or an exponent (one beyond int64 stands at its
// top); nullopt for anything else. The callers check the range.
std::optional<int64_t> wholeNumber(const json& value) {
  // Unsigned must be tested first, because is_number_integer is also true for unsigned values. The
  // parser stores 0 and up as unsigned and negatives as signed. 18446744073709551615 becomes
  // INT64_MAX here and then fails the callers' range checks, while 5.0 or 1e3 is a float and gives
  // nullopt.
  if (value.is_number_unsigned()) {
    const uint64_t u = value.get<uint64_t>();
    return u > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(u);
  }
  if (value.is_number_integer()) {
    return value.get<int64_t>();
  }
  return std::nullopt;
}

// Duplicate keys are refused: nlohmann keeps the last, and a list must mean one thing.
struct DuplicateKeys {
  // One set of seen keys per object still open, innermost last, so the same key in two different
  // objects is no duplicate: every item may have its own "kind".
  std::vector<std::set<std::string>> open;
  std::string duplicate;
};

// Returns a refusal for the first field outside `known`, nullopt when all fields are known. It
// doesn't notice missing fields; the callers test for those themselves.
std::optional<ListFileRead> checkKeys(const json& object, std::span<const std::string_view> known,
                                      const std::string& where, int item = 0) {
  for (const auto& [key, value] : object.items()) {
    bool found = false;
    for (std::string_view k : known) found = found || key == k;
    if (!found) {
      return refused(ListRefusal::NotAList, detail(where, "unknown field ", key), item);
    }
  }
  return std::nullopt;
}

ListFileRead readItems(const json& items, const ProgramLibrary& library) {
  ListFileRead read;
  if (items.size() > static_cast<size_t>(kMaxControlItems)) {
    return refused(ListRefusal::TooManyItems, std::to_string(items.size()) + " items, at most " +
                                                  std::to_string(kMaxControlItems));
  }
  for (size_t i = 0; i < items.size(); ++i) {
    const json& item = items[i];
    const int at = static_cast<int>(i) + 1;
    const std::string where = itemPrefix(i);
    // The order of these tests matters: reading a key that is absent from a const json object is
    // undefined, so contains has to come before each lookup.
    if (!item.is_object() || !item.contains("kind") || !item["kind"].is_string()) {
      return refused(ListRefusal::NotAList, where + "not an object with a \"kind\"", at);
    }
    const std::string kind = item["kind"].get<std::string>();
    if (kind == "program") {
      static constexpr std::string_view known[] = {"kind", "number", "name"};
      if (auto bad = checkKeys(item, known, where, at)) return *bad;
      const std::optional<int64_t> number =
          item.contains("number") ? wholeNumber(item["number"]) : std::nullopt;
      if (!number) {
        return refused(ListRefusal::NotAList, where + "a program needs a whole \"number\"", at);
      }
      // The name is checked for its type only and then dropped. The number alone decides the
      // program, so a list saved with names in another language reads the same.
      if (item.contains("name") && !item["name"].is_string()) {
        return refused(ListRefusal::NotAList, where + "\"name\" must be a text", at);
      }
      // The range test has to stand before the cast: 4294967297 narrowed to 32 bits would become 1
      // and could pass for program 1.
      if (*number < 1 || *number > INT32_MAX ||
          library.program(static_cast<int>(*number)) == nullptr) {
        ListFileRead unknown =
            refused(ListRefusal::UnknownProgram,
                    where + "program " + std::to_string(*number) + " is not in the library", at);
        // Kept as the full 64-bit number, so that a message can show what the file says even when
        // it doesn't fit an int.
        unknown.problem->program = *number;
        return unknown;
      }
      read.items.push_back({kKindProgram, static_cast<int32_t>(*number)});
    } else if (kind == "pause") {
      static constexpr std::string_view known[] = {"kind", "seconds"};
      if (auto bad = checkKeys(item, known, where, at)) return *bad;
      const std::optional<int64_t> seconds =
          item.contains("seconds") ? wholeNumber(item["seconds"]) : std::nullopt;
      if (!seconds) {
        return refused(ListRefusal::NotAList, where + "a pause needs whole \"seconds\"", at);
      }
      if (*seconds < 1 || *seconds > kLongestPauseSeconds) {
        return refused(ListRefusal::PauseOutOfRange,
                       where + "a pause of " + std::to_string(*seconds) + " seconds (1 to " +
                           std::to_string(kLongestPauseSeconds) + ")",
                       at);
      }
      read.items.push_back({kKindPause, static_cast<int32_t>(*seconds)});
    } else if (kind == "wait") {
      static constexpr std::string_view known[] = {"kind"};
      if (auto bad = checkKeys(item, known, where, at)) return *bad;
      read.items.push_back({kKindWait, 0});
    } else {
      return refused(ListRefusal::NotAList, detail(where, "unknown kind ", kind), at);
    }
  }
  return read;
}

}  // namespace

ListFileRead parseListFile(std::span<const uint8_t> bytes, const ProgramLibrary& library) {
  if (bytes.size() > kMaxListFileBytes) {
    return refused(ListRefusal::NotAList, "larger than any saved list");
  }
  DuplicateKeys keys;
  // Finds a key given twice in one object as the parser goes: the parsed value keeps only one.
  const json::parser_callback_t watch = [&keys](int, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
        keys.open.emplace_back();
        break;
      case json::parse_event_t::object_end:
        if (!keys.open.empty()) keys.open.pop_back();
        break;
      case json::parse_event_t::key:
        // The insert runs for every key, and a failed insert means the key was already seen in
        // this object. Only the first duplicate is remembered: {"a":1,"a":2,"b":3,"b":4} reports
        // "a".
        if (!keys.open.empty() && !keys.open.back().insert(parsed.get<std::string>()).second &&
            keys.duplicate.empty()) {
          keys.duplicate = parsed.get<std::string>();
        }
        break;
      default:
        break;
    }
    // True keeps every parsed value; the callback only watches and filters nothing out.
    return true;
  };
  json root;
  try {
    root = json::parse(bytes.begin(), bytes.end(), watch);
  } catch (const json::exception& e) {
    // e.what() names the place: "parse error at line 3, column 7: ..."
    std::string what = e.what();
    // The library's messages start with a tag such as "[json.exception.parse_error.101] ". Erasing
    // up to and including "] " leaves the readable part, and a message without the tag stays as it
    // is.
    if (const size_t tag = what.find("] ");
        what.starts_with("[json.") && tag != std::string::npos) {
      what.erase(0, tag + 2);
    }
    return refused(ListRefusal::NotAList, "not JSON: " + what);
  }
  if (!keys.duplicate.empty()) {
    return refused(ListRefusal::NotAList,
                   detail("", "the field ", keys.duplicate) + " stands twice");
  }
  // A "format" that is no string compares unequal and is refused here too, so it needs no type
  // test of its own.
  if (!root.is_object() || !root.contains("format") || root["format"] != kListFileFormat) {
    return refused(ListRefusal::NotAList,
                   std::string("no \"format\": \"") + kListFileFormat + "\" at the top");
  }
  const std::optional<int64_t> version =
      root.contains("version") ? wholeNumber(root["version"]) : std::nullopt;
  if (!version || *version < 1) {
    return refused(ListRefusal::NotAList, "no \"version\" of 1 or more");
  }
  // Tested before the field names, so a file of version 2 with fields unknown here is reported as
  // a later version and not as a malformed list.
  if (*version > kListFileVersion) {
    return refused(ListRefusal::LaterVersion, "version " + std::to_string(*version) +
                                                  "; this program reads version " +
                                                  std::to_string(kListFileVersion));
  }
  static constexpr std::string_view known[] = {"format", "version", "items"};
  if (auto bad = checkKeys(root, known, "")) return *bad;
  if (!root.contains("items") || !root["items"].is_array()) {
    return refused(ListRefusal::NotAList, "no \"items\" list");
  }
  return readItems(root["items"], library);
}

ListFileRead readListFile(const std::filesystem::path& file, const ProgramLibrary& library) {
  // A FIFO or a device in the list's place is refused at once, as a file that can't be read.
  std::string problem;
  // The bound is one byte above the list limit, 262145 against 262144, so bytes of that length can
  // still reach the size check in parseListFile.
  const std::optional<std::vector<uint8_t>> bytes =
      readFileBytes(file, kMaxListFileBytes + 1, &problem);
  if (!bytes) {
    return refused(ListRefusal::CannotRead, problem);
  }
  return parseListFile(*bytes, library);
}

std::vector<ListFileItem> listFileItems(const ControlList& list) {
  std::vector<ListFileItem> items;
  // A count outside 0 to kMaxControlItems is pulled back into it, which keeps the loop's index
  // within that limit.
  const int count = std::clamp(list.count, 0, kMaxControlItems);
  for (int i = 0; i < count; ++i) {
    const ControlItem& item = list.items[static_cast<size_t>(i)];
    if (item.kind == kKindProgram) {
      items.push_back({kKindProgram, item.program});
    } else if (item.kind == kKindPause) {
      items.push_back({kKindPause, item.seconds});
    } else {
      items.push_back({kKindWait, 0});
    }
  }
  return items;
}

std::string formatListFile(std::span<const ListFileItem> items, const LanguageTexts& texts) {
  json root = json::object();
  root["format"] = kListFileFormat;
  root["version"] = kListFileVersion;
  json list = json::array();
  for (const ListFileItem& item : items) {
    json entry = json::object();
    if (item.kind == kKindProgram) {
      entry["kind"] = "program";
      entry["number"] = item.value;
      // A program without a name in these texts is written with its number alone, which the reader
      // accepts since "name" is optional.
      if (const std::u16string* name = texts.firstNameOf(item.value)) {
        // Stored names begin with the space that separates them from the number.
        std::u16string_view shown = *name;
        while (!shown.empty() && shown.front() == u' ') shown.remove_prefix(1);
        entry["name"] = toUtf8(shown);
      }
    } else if (item.kind == kKindPause) {
      entry["kind"] = "pause";
      entry["seconds"] = item.value;
    } else {
      entry["kind"] = "wait";
    }
    list.push_back(std::move(entry));
  }
  root["items"] = std::move(list);
  // The fields in the order a reader expects them; dump sorts object keys otherwise.
  std::string out = "{\n  \"format\": " + root["format"].dump() +
                    ",\n  \"version\": " + root["version"].dump() + ",\n  \"items\": [";
  for (size_t i = 0; i < root["items"].size(); ++i) {
    const json& entry = root["items"][i];
    out += i == 0 ? "\n    {" : ",\n    {";
    out += "\"kind\": " + entry["kind"].dump();
    // Each entry has only some of these keys, so one loop serves all kinds: a pause of 90 seconds
    // becomes {"kind": "pause", "seconds": 90}, and a wait has its kind alone.
    for (const char* key : {"number", "seconds", "name"}) {
      if (entry.contains(key)) {
        out += std::string(", \"") + key +
               "\": " + entry[key].dump(-1, ' ', false, json::error_handler_t::replace);
      }
    }
    out += "}";
  }
  // An empty list closes on the same line as "items": []; otherwise the bracket gets a line of its
  // own after the last entry.
  out += root["items"].empty() ? "]\n}\n" : "\n  ]\n}\n";
  return out;
}

std::optional<ListFileProblem> writeListFile(const std::filesystem::path& file,
                                             std::span<const ListFileItem> items,
                                             const LanguageTexts& texts) {
  const std::string text = formatListFile(items, texts);
  std::string problem;
  // A failure without a message still gets a detail text. Success is the nullopt below.
  if (!writeFileAtomically(file, std::vector<uint8_t>(text.begin(), text.end()), &problem)) {
    return ListFileProblem{ListRefusal::CannotWrite,
                           problem.empty() ? "cannot be written" : problem, 0};
  }
  return std::nullopt;
}

}  // namespace vamo
