/*
 * Turns the favourites into line-based text and back, and keeps the recently added programs in
 * order. Loading reads the file's bytes and parses them line by line, and a line that fails its
 * checks is dropped without affecting the others. Saving formats the whole structure and replaces
 * the file in one step. The parser accepts what the formatter writes as long as numbers, counts
 * and uniqueness stay within the limits it checks.
 */
#include "format/favourites.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "base/file_bytes.h"
#include "format/language_texts.h"
#include "format/protocol_table.h"

namespace vamo {
namespace {

// The words of a line, separated by spaces or tabs.
std::vector<std::string_view> wordsOf(std::string_view line) {
  // The words are views into the line, so the text behind it must outlive them.
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    size_t end = at;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    // Blanks at the end of a line leave end equal to at, and no empty word is added.
    if (end > at) words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

// The whole word must be the number: "12x", "+5" and a value too large for 32 bits all give
// nullopt.
std::optional<int32_t> numberIn(std::string_view word, int32_t least, int32_t most) {
  int32_t n = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), n);
  if (error != std::errc() || end != word.data() + word.size() || n < least || n > most) {
    return std::nullopt;
  }
  return n;
}

// "variant 3 1 12 181" gives protocol 3, variant 1 and programs {12, 181}. One bad number rejects
// the whole line, so a variant is never kept with part of its programs.
std::optional<FavouriteVariant> variantOf(const std::vector<std::string_view>& words) {
  if (words.size() < 3 || words.size() > 3 + static_cast<size_t>(kProgramsPerVariant)) {
    return std::nullopt;
  }
  const auto protocol = numberIn(words[1], 0, kMaxProtocols - 1);
  const auto variant = numberIn(words[2], 0, kVariantsPerProtocol - 1);
  if (!protocol || !variant) {
    return std::nullopt;
  }
  FavouriteVariant v{*protocol, *variant, {}};
  for (size_t i = 3; i < words.size(); ++i) {
    // Any number a protocol file may hold but its list's end: the programs as they were.
    const auto n = numberIn(words[i], 1, INT32_MAX);
    if (!n) {
      return std::nullopt;
    }
    v.programs.push_back(*n);
  }
  return v;
}

}  // namespace

Favourites parseFavourites(std::string_view text) {
  Favourites f;
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find('\n', begin);
    // A last line without a line end still counts; begin then passes the end of the text and stops
    // the loop.
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(begin, end - begin);
    begin = end + 1;
    // A carriage return is no separator for wordsOf, so left in place it would make the last word
    // of a CRLF line unreadable.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::vector<std::string_view> words = wordsOf(line);
    if (words.empty()) {
      continue;
    }
    if (words[0] == "only" && words.size() == 2) {
      f.onlyFavourites = words[1] == "1";
    } else if (words[0] == "program" && words.size() == 2) {
      const auto n = numberIn(words[1], 1, kMaxProgramNumber);
      if (n && std::find(f.programs.begin(), f.programs.end(), *n) == f.programs.end()) {
        f.programs.push_back(*n);
      }
    } else if (words[0] == "variant") {
      const auto v = variantOf(words);
      const auto samePlace = [&v](const FavouriteVariant& w) {
        return w.protocol == v->protocol && w.variant == v->variant;
      };
      // v is tested first because samePlace dereferences it. Of two lines for one place the first
      // stays, even if their programs differ.
      if (v && std::none_of(f.variants.begin(), f.variants.end(), samePlace)) {
        f.variants.push_back(*v);
      }
    } else if (words[0] == "recent" && words.size() == 2) {
      const auto n = numberIn(words[1], 1, kMaxProgramNumber);
      // The newest come first, so what a full list turns away is the oldest.
      if (n && static_cast<int>(f.recent.size()) < kMaxRecentPrograms &&
          std::find(f.recent.begin(), f.recent.end(), *n) == f.recent.end()) {
        f.recent.push_back(*n);
      }
    }
  }
  return f;
}

Favourites loadFavourites(const std::filesystem::path& file) {
  const std::optional<std::vector<uint8_t>> bytes = readFileBytes(file, kMaxFavouritesBytes);
  if (!bytes) {
    return {};
  }
  return parseFavourites(
      std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

std::string formatFavourites(const Favourites& f) {
  // No line is written for false, since that is what parsing starts from.
  std::string text = f.onlyFavourites ? "only 1\n" : "";
  for (int32_t n : f.programs) text += "program " + std::to_string(n) + "\n";
  for (const FavouriteVariant& v : f.variants) {
    text += "variant " + std::to_string(v.protocol) + " " + std::to_string(v.variant);
    for (int32_t n : v.programs) text += " " + std::to_string(n);
    text += "\n";
  }
  for (int32_t n : f.recent) text += "recent " + std::to_string(n) + "\n";
  return text;
}

bool saveFavourites(const std::filesystem::path& file, const Favourites& favourites) {
  const std::string text = formatFavourites(favourites);
  // What the operator uses is the operator's own: readable by the owner alone.
  return writeFileAtomically(file, std::vector<uint8_t>(text.begin(), text.end()), nullptr,
                             {.ownerOnly = true});
}

void rememberRecentProgram(Favourites& favourites, int32_t program) {
  // Removing the program first keeps it unique: 5 added to {7, 5, 9} gives {5, 7, 9}. A new one in
  // a full list makes 21, and the last is cut.
  std::erase(favourites.recent, program);
  favourites.recent.insert(favourites.recent.begin(), program);
  if (static_cast<int>(favourites.recent.size()) > kMaxRecentPrograms) {
    favourites.recent.resize(static_cast<size_t>(kMaxRecentPrograms));
  }
}

}  // namespace vamo
