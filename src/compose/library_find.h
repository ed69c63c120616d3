#pragma once
// Finding programs and protocol variants by what the operator types: program numbers, and words
// anywhere in program, protocol and variant names, without regard to case or accents. The same
// rules serve the window's find line and the command line.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vamo {

struct ProgramLibrary;
struct ProtocolTable;
struct LanguageTexts;

// The text in the form a find compares: letters of Latin (Basic, Latin-1 Supplement and
// Extended-A) and Cyrillic in lower case and without their marks ("Ä" and "ä" give "a", "ß"
// gives "ss", "Ё" gives "е"); combining marks are dropped; anything else stays as it is.
std::u16string foldForFind(std::u16string_view text);

// What the operator typed, split into words at white space and folded. Every word must be found.
class FindQuery {
 public:
  explicit FindQuery(std::u16string_view text);

  // No words: no find is active, and everything matches.
  bool empty() const { return words_.empty(); }
  // A word of digits alone finds the program of that number ("12" and "012" both find 12);
  // any word also finds a program whose folded name holds it.
  bool matchesProgram(int32_t number, std::u16string_view foldedName) const;
  // Each word held by the folded protocol name or the folded variant name.
  bool matchesVariant(std::u16string_view foldedProtocol, std::u16string_view foldedVariant) const;

 private:
  struct Word {
    std::u16string folded;
    std::optional<int32_t> number;
  };
  std::vector<Word> words_;
};

// What a find matches, line by line of the library views.
struct FindMatches {
  bool active = false;                 // false: no words, every entry below is true
  std::vector<char> programEntries;    // per programNames entry, in stored order
  std::vector<char> programsByNumber;  // place n for program n (by its indexed name); 0 unused
  std::vector<char> nodes;             // per ProtocolNodeMap entry; a branch when a child matches

  bool program(int32_t number) const;
  bool entry(size_t position) const;
  bool node(size_t position) const;
};

// The library's names folded once per language, so that each keystroke only compares.
class LibraryFinder {
 public:
  LibraryFinder(const ProgramLibrary& library, const ProtocolTable& protocols,
                const LanguageTexts& texts);
  // Folds the names anew (after the language texts changed).
  void refold();
  FindMatches find(std::u16string_view text) const;

 private:
  const ProgramLibrary& library_;
  const ProtocolTable& protocols_;
  const LanguageTexts& texts_;
  std::vector<std::u16string> entryNames_;     // per programNames entry
  std::vector<std::u16string> protocolNames_;  // per protocol
  std::vector<std::u16string> variantNames_;   // per variant place
};

// A find over the whole library as a list: the named programs in numerical order, then the
// protocol variants in tree order.
struct FoundProgram {
  int32_t number = 0;
  std::u16string name;  // as stored
  int64_t seconds = 0;
};
struct FoundVariant {
  int protocol = 0;
  int variant = 0;
  std::u16string protocolName;
  std::u16string variantName;  // empty for a protocol of one variant, which shows no child
  std::vector<int32_t> programs;
  int64_t seconds = 0;  // the programs' times together
};
struct FindResult {
  std::vector<FoundProgram> programs;
  std::vector<FoundVariant> variants;
};
FindResult findInLibrary(const ProgramLibrary& library, const ProtocolTable& protocols,
                         const LanguageTexts& texts, std::u16string_view text);

}  // namespace vamo
