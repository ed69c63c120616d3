/*
 * Folds names and typed text to the same plain form and looks for each typed word in the names.
 * The finder keeps folded copies of the names and references to the tables, so the tables must
 * outlive it and the copies must be renewed after the texts change. A find splits the text into a
 * query and fills flags by stored entry, by program number and by tree node. The one-call search
 * builds a finder, runs it once and turns the flags into a list of programs and variants.
 */
#include "compose/library_find.h"

#include <algorithm>

#include "format/language_texts.h"
#include "format/program_library.h"
#include "format/protocol_table.h"

namespace vamo {

namespace {

// U+00C0 to U+00FF: each letter's base in lower case; '*' marks the two signs of the block
// (multiplication and division), which stay; '2' marks the letters that fold to two (Æ, Þ, ß).
constexpr char16_t kLatin1[] = u"aaaaaa2ceeeeiiiidnooooo*ouuuuy22aaaaaa2ceeeeiiiidnooooo*ouuuuy2y";
// U+0100 to U+017F in the same way ('2': Ĳ, ĳ, Œ, œ).
constexpr char16_t kLatinExtendedA[] =
    u"aaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiii22jjkkklllllllllln"
    u"nnnnnnnnoooooo22rrrrrrssssssssttttttuuuuuuuuuuuuwwyyyzzzzzzs";
// The terminating zero accounts for the + 1. A letter too many or too few would shift the base of
// every character after it, and this stops the build instead.
static_assert(std::size(kLatin1) == 0x40 + 1);
static_assert(std::size(kLatinExtendedA) == 0x80 + 1);

// Each '2' in the tables needs a case here; without one the letter would vanish from the folded
// text.
std::u16string_view twoLetters(char16_t c) {
  switch (c) {
    case 0x00C6:
    case 0x00E6:
      return u"ae";
    case 0x00DE:
    case 0x00FE:
      return u"th";
    case 0x00DF:
      return u"ss";
    case 0x0132:
    case 0x0133:
      return u"ij";
    case 0x0152:
    case 0x0153:
      return u"oe";
    default:
      return {};
  }
}

void appendFolded(std::u16string& out, char16_t c) {
  if (c >= u'A' && c <= u'Z') {
    out += static_cast<char16_t>(c - u'A' + u'a');
  } else if (c < 0x00C0) {
    // Small letters, digits and punctuation pass unchanged, so only places from U+00C0 on reach
    // the tables.
    out += c;
  } else if (c < 0x0180) {
    // The offset from the start of the block is the index: U+00C4 is place 4 of the first table
    // and gives "a", U+010C is place 12 of the second and gives "c".
    const char16_t base = c < 0x0100 ? kLatin1[c - 0x00C0] : kLatinExtendedA[c - 0x0100];
    if (base == u'*') {
      out += c;
    } else if (base == u'2') {
      out += twoLetters(c);
    } else {
      out += base;
    }
  } else if (c >= 0x0300 && c <= 0x036F) {
    // A combining mark: the letter before it stands for itself.
  } else if (c >= 0x0400 && c <= 0x040F) {
    // Ѐ and Ё are Е with a mark; the other letters of the row are letters of their own.
    out += (c == 0x0400 || c == 0x0401) ? char16_t{0x0435} : static_cast<char16_t>(c + 0x50);
  } else if (c >= 0x0410 && c <= 0x042F) {
    // The small letters of this row lie 0x20 higher: U+0410 becomes U+0430.
    out += static_cast<char16_t>(c + 0x20);
  } else if (c == 0x0450 || c == 0x0451) {
    out += char16_t{0x0435};
  } else if (c == 0x045D) {
    out += char16_t{0x0438};  // ѝ
  } else if (c >= 0x0460 && c <= 0x04FF && (c % 2) == 0 && c != 0x0482 &&
             !(c >= 0x0483 && c <= 0x0489) && c != 0x04C0) {
    // The rest of the block pairs capital and small letter, the capital first, except between
    // U+04C1 and U+04CE, where the pairs start on the odd place.
    out += (c >= 0x04C1 && c <= 0x04CE) ? c : static_cast<char16_t>(c + 1);
  } else if (c >= 0x04C1 && c <= 0x04CE && (c % 2) == 1) {
    // U+04C1 gives U+04C2; the even places of this range have already passed through the branch
    // above unchanged.
    out += static_cast<char16_t>(c + 1);
  } else {
    out += c;
  }
}

bool isSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0x00A0 || c == 0x3000;
}

// A word of ASCII digits alone, as a program number; too long a word names no program.
std::optional<int32_t> numberOf(std::u16string_view word) {
  // Nine digits give at most 999999999, which fits int32_t, so the sum below can't overflow.
  if (word.empty() || word.size() > 9) {
    return std::nullopt;
  }
  int32_t n = 0;
  for (char16_t c : word) {
    if (c < u'0' || c > u'9') {
      return std::nullopt;
    }
    // "012" runs through 0, 1 and 12, so leading zeros don't matter.
    n = n * 10 + (c - u'0');
  }
  return n;
}

bool holds(std::u16string_view text, std::u16string_view word) {
  return text.find(word) != std::u16string_view::npos;
}

// A place beyond the flags counts as no match instead of being read.
bool flagAt(const std::vector<char>& flags, size_t place) {
  return place < flags.size() && flags[place] != 0;
}

}  // namespace

std::u16string foldForFind(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  // Works on single UTF-16 units; the halves of a surrogate pair lie above all the ranges handled
  // and stay together unchanged.
  for (char16_t c : text) {
    appendFolded(out, c);
  }
  return out;
}

FindQuery::FindQuery(std::u16string_view text) {
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && isSpace(text[at])) ++at;
    size_t end = at;
    while (end < text.size() && !isSpace(text[end])) ++end;
    // White space at the end of the text leaves end equal to at, which adds no word and ends the
    // loop.
    if (end > at) {
      const std::u16string_view word = text.substr(at, end - at);
      Word w{foldForFind(word), numberOf(word)};
      // A word of combining marks alone folds to nothing. Kept, it would be found in every name;
      // dropped, it doesn't count as a word.
      if (!w.folded.empty()) {
        words_.push_back(std::move(w));
      }
    }
    at = end;
  }
}

bool FindQuery::matchesProgram(int32_t number, std::u16string_view foldedName) const {
  // The number must be equal while the name need only contain the word: "12" finds program 12, and
  // program 112 only if its name holds "12".
  return std::all_of(words_.begin(), words_.end(), [&](const Word& w) {
    return (w.number && *w.number == number) || holds(foldedName, w.folded);
  });
}

bool FindQuery::matchesVariant(std::u16string_view foldedProtocol,
                               std::u16string_view foldedVariant) const {
  // Each word may be found in either name, so one can come from the protocol and the next from the
  // variant.
  return std::all_of(words_.begin(), words_.end(), [&](const Word& w) {
    return holds(foldedProtocol, w.folded) || holds(foldedVariant, w.folded);
  });
}

bool FindMatches::program(int32_t number) const {
  // A negative number is turned away before the cast, which would make a huge index of it.
  return !active || (number >= 0 && flagAt(programsByNumber, static_cast<size_t>(number)));
}

bool FindMatches::entry(size_t position) const {
  return !active || flagAt(programEntries, position);
}

bool FindMatches::node(size_t position) const {
  return !active || flagAt(nodes, position);
}

LibraryFinder::LibraryFinder(const ProgramLibrary& library, const ProtocolTable& protocols,
                             const LanguageTexts& texts)
    : library_(library), protocols_(protocols), texts_(texts) {
  refold();
}

// Clears before filling, so it can run again at any time; places in the copies stay those of the
// source tables.
void LibraryFinder::refold() {
  entryNames_.clear();
  entryNames_.reserve(texts_.programNames.size());
  for (const ProgramName& entry : texts_.programNames) {
    entryNames_.push_back(foldForFind(entry.name));
  }
  protocolNames_.clear();
  for (const std::u16string& name : texts_.protocolNames) {
    protocolNames_.push_back(foldForFind(name));
  }
  variantNames_.clear();
  for (const std::u16string& name : texts_.variantNames) {
    variantNames_.push_back(foldForFind(name));
  }
}

FindMatches LibraryFinder::find(std::u16string_view text) const {
  FindMatches matches;
  const FindQuery query(text);
  // Text without words returns with active false, and the vectors may then stay empty because the
  // queries answer true without them.
  if (query.empty()) {
    return matches;
  }
  matches.active = true;
  // The texts may have changed in length since the last folding; the shorter length keeps both
  // indexes in range.
  const size_t entries = std::min(entryNames_.size(), texts_.programNames.size());
  matches.programEntries.assign(entries, 0);
  for (size_t i = 0; i < entries; ++i) {
    matches.programEntries[i] = query.matchesProgram(texts_.programNames[i].number, entryNames_[i]);
  }
  const int last = std::min(library_.programCount, kMaxProgramNumber);
  // One place more than programs, so that program n has place n; a count of zero or less still
  // leaves place 0.
  matches.programsByNumber.assign(static_cast<size_t>(std::max(last, 0)) + 1, 0);
  for (int n = 1; n <= last; ++n) {
    // Takes over the result of the entry that the index names for this number instead of matching
    // again. A number without an entry stays unmatched.
    const int32_t at = texts_.nameIndexByNumber[static_cast<size_t>(n - 1)];
    if (at >= 0 && static_cast<size_t>(at) < entries) {
      matches.programsByNumber[static_cast<size_t>(n)] =
          matches.programEntries[static_cast<size_t>(at)];
    }
  }
  // A place without a name reads as empty text, in which no word is found, since words are never
  // empty.
  const auto nameOf = [](const std::vector<std::u16string>& names, int64_t place) {
    return place >= 0 && static_cast<size_t>(place) < names.size()
               ? std::u16string_view(names[static_cast<size_t>(place)])
               : std::u16string_view();
  };
  // A node of a protocol with several variants stands below its branch's node (variant -1) and
  // reads the variant's name too; a protocol of one variant shows no child and only its own name.
  const std::vector<ProtocolNode>& map = protocols_.nodeMap;
  matches.nodes.assign(map.size(), 0);
  std::optional<size_t> branch;
  for (size_t i = 0; i < map.size(); ++i) {
    const ProtocolNode& node = map[i];
    if (node.variant < 0) {
      branch = i;  // shown when one of its children is
      continue;
    }
    // A node belongs to the last branch only when both have the same protocol.
    const bool child = branch && map[*branch].protocol == node.protocol;
    const std::u16string_view variant = child ? nameOf(variantNames_, node.variant) : u"";
    if (query.matchesVariant(nameOf(protocolNames_, node.protocol), variant)) {
      matches.nodes[i] = 1;
      // The branch's own name needs no test: its children are matched against the protocol name as
      // well, so a hit there marks them and the branch.
      if (child) matches.nodes[*branch] = 1;
    }
  }
  return matches;
}

FindResult findInLibrary(const ProgramLibrary& library, const ProtocolTable& protocols,
                         const LanguageTexts& texts, std::u16string_view text) {
  // Folds all names for this one call; for repeated finds a kept LibraryFinder saves that work.
  const LibraryFinder finder(library, protocols, texts);
  const FindMatches matches = finder.find(text);
  FindResult result;
  const int last = std::min(library.programCount, kMaxProgramNumber);
  for (int n = 1; n <= last; ++n) {
    const ProgramName* entry = texts.indexedName(n);
    // With no words every program passes, so the result is the whole list of named programs.
    if (entry != nullptr && matches.program(n)) {
      const ProgramEntry* program = library.program(n);
      result.programs.push_back({n, entry->name, program != nullptr ? program->seconds : 0});
    }
  }
  const std::vector<ProtocolNode>& map = protocols.nodeMap;
  for (size_t i = 0; i < map.size(); ++i) {
    const ProtocolNode& node = map[i];
    // Branches are left out, as their variants are listed themselves. The range checks also guard
    // the table accesses below.
    if (node.variant < 0 || node.variant >= kVariantsPerProtocol || node.protocol < 0 ||
        static_cast<size_t>(node.protocol) >= protocols.protocols.size() || !matches.node(i)) {
      continue;
    }
    FoundVariant found;
    found.protocol = node.protocol;
    found.variant = node.variant;
    if (static_cast<size_t>(node.protocol) < texts.protocolNames.size()) {
      found.protocolName = texts.protocolNames[static_cast<size_t>(node.protocol)];
    }
    // Only a protocol of several variants names its variants in the tree.
    const bool child = static_cast<size_t>(node.protocol) < protocols.variantCounts.size() &&
                       protocols.variantCounts[static_cast<size_t>(node.protocol)] != 1;
    if (child && static_cast<size_t>(node.variant) < texts.variantNames.size()) {
      found.variantName = texts.variantNames[static_cast<size_t>(node.variant)];
    }
    const ProtocolVariant& variant = protocols.protocols[static_cast<size_t>(node.protocol)]
                                         .variants[static_cast<size_t>(node.variant)];
    for (int32_t n : variant.programs) {
      if (n == 0) break;
      found.programs.push_back(n);
      // A number the library lacks is still listed but adds no time; a program that appears twice
      // counts twice.
      if (const ProgramEntry* program = library.program(n)) found.seconds += program->seconds;
    }
    result.variants.push_back(std::move(found));
  }
  return result;
}

}  // namespace vamo
