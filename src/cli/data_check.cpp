// vamo-cli check: reads a data folder as the program would and reports what an author must fix.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "app/form_texts.h"
#include "base/file_bytes.h"
#include "base/u16.h"
#include "base/utf8_path.h"
#include "cli/data_commands.h"
#include "cli/data_files.h"
#include "format/bitmap_reader.h"
#include "format/language_list.h"
#include "format/language_texts.h"
#include "format/name_order.h"
#include "format/program_library.h"
#include "format/protocol_table.h"
#include "format/settings.h"

namespace vamo::cli {

namespace {

// Places in the file's message table. Numbers 1, 2 and 22 to 25 are left out, so an empty message
// there gives no finding.
constexpr int kUsedMessages[] = {0,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                 14, 15, 16, 17, 18, 19, 20, 21, 26, 27, 28, 29};
// Places in the list texts, without number 2. checkLanguageTexts indexes with them directly, so
// each must stay below the size of that table.
constexpr int kUsedListTexts[] = {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};

// One Report is handed by reference through all checks. A call writes one line and counts one
// finding, and checkDataDir takes the exit code from the final count, so a problem written past it
// would leave the folder clean.
struct Report {
  std::ostream& out;
  int findings = 0;
  void operator()(const std::string& file, const std::string& finding) {
    out << file << ": " << finding << "\n";
    ++findings;
  }
};

// What the folder's library and protocols say that the language files must match.
struct Needs {
  // Set by checkLibrary and read by the protocol and language checks, so the library comes first.
  // It stays 0 when the library can't be opened, and then every program number used elsewhere is
  // reported as not in the library.
  int programCount = 0;
  int protocolCount = 0;
  // The largest variant count among those protocols: counts of 1, 3 and 2 give 3. It stays 0 when
  // no protocol has two.
  int variantNames = 0;          // child rows of protocols with several variants
  std::set<int32_t> electrodes;  // electrode numbers in use, within 1 to 30
};

// A window size no screen holds: the settings would start the program in a window it can't draw.
// A product value that gives no USB product id: the program talks to the default device instead.
void checkSettings(const std::filesystem::path& dir, Report& report) {
  // Both sides may be as large as this; only a larger one is reported.
  constexpr int32_t kLargestWindow = 16384;
  std::error_code ec;
  // A folder without settings is no finding. With the error code the test doesn't throw, and a
  // path that can't be examined counts as absent.
  if (!std::filesystem::exists(dir / kSettingsFileName, ec)) return;
  SettingsNotes notes;
  const Settings s = loadSettings(dir / kSettingsFileName, &notes);
  // The line holds 65536 less the product id, so 70000 would mean the id -4464. The subtraction is
  // done in long long because a far negative value would overflow a 32-bit int.
  if (const auto v = notes.unusableProductValue) {
    char defaultId[8];
    std::snprintf(defaultId, sizeof defaultId, "%04X", kSettingsDefaultProductId);
    report(kSettingsFileName, "line 6: " + std::to_string(*v) + " gives the product id " +
                                  std::to_string(65536LL - *v) +
                                  ", outside 1 to 65535; the program uses " +
                                  std::to_string(65536 - kSettingsDefaultProductId) +
                                  " (product id " + defaultId + ") instead and writes that back");
  }
  if (s.windowWidth > kLargestWindow || s.windowHeight > kLargestWindow) {
    report(kSettingsFileName, "window size " + std::to_string(s.windowWidth) + " x " +
                                  std::to_string(s.windowHeight) + " is larger than any screen (" +
                                  std::to_string(kLargestWindow) + " either way)");
  }
}

// Damage is reported but doesn't stop the check: what the parser still gets out of the bytes is
// examined too, and its program count goes into needs.
void checkLibrary(const std::filesystem::path& dir, Report& report, Needs& needs) {
  const std::string name = kLibraryFileName;
  const auto bytes = readDataFile(dir / name);
  if (!bytes) return report(name, "can't be opened; the program doesn't start without it");
  if (auto damage = libraryDamage(*bytes)) report(name, *damage);
  const ProgramLibrary library = parseProgramLibrary(*bytes);
  needs.programCount = library.programCount;
  if (library.programCount == 0) report(name, "holds no programs");
  if (library.programCount > kMaxProgramNumber) {
    report(name, "programs " + std::to_string(kMaxProgramNumber + 1) + " to " +
                     std::to_string(library.programCount) +
                     " can't be named: names reach program " + std::to_string(kMaxProgramNumber));
  }
  // A cut file leaves every program after the cut without its steps: a run of programs with
  // the same fault is one finding, not one per program.
  enum class Fault { None, OutsideSteps, NoSteps };
  // Takes numbers from 1 to programCount; the entry is dereferenced without a test, so a caller
  // must keep to that range.
  const auto faultOf = [&library](int n) {
    const ProgramEntry& entry = *library.program(n);
    // Negative values are ruled out first, then the end of the range is added up in 64 bits: a
    // first step of 2147483647 with one step would overflow 32 bits and might pass as inside.
    if (entry.stepCount < 0 || entry.firstStep < 0 ||
        int64_t{entry.firstStep} + entry.stepCount > library.totalSteps) {
      return Fault::OutsideSteps;
    }
    return entry.stepCount == 0 ? Fault::NoSteps : Fault::None;
  };
  // Each turn takes the longest run of neighbours with one fault and goes on behind it. If
  // programs 2 and 3 of five have no steps, the runs are 1, 2 to 3 and 4 to 5, and just the middle
  // one is reported.
  for (int first = 1; first <= library.programCount;) {
    const Fault fault = faultOf(first);
    int last = first;
    while (last < library.programCount && faultOf(last + 1) == fault) ++last;
    const std::string programs =
        first == last ? "program " + std::to_string(first)
                      : "programs " + std::to_string(first) + " to " + std::to_string(last);
    // The two figures are given for a single program only, since those of a longer run can differ
    // from entry to entry.
    if (fault == Fault::OutsideSteps) {
      const ProgramEntry& entry = *library.program(first);
      report(name, programs +
                       (first == last ? ": its steps (" + std::to_string(entry.firstStep) + ", " +
                                            std::to_string(entry.stepCount) + ") lie"
                                      : ": their steps lie") +
                       " outside the step table of " + std::to_string(library.totalSteps));
    } else if (fault == Fault::NoSteps) {
      report(name, programs + (first == last ? " has no steps" : " have no steps"));
    }
    first = last + 1;
  }
}

// Compares program numbers with needs.programCount, so it must run after checkLibrary. It leaves
// behind the protocol count, the variant rows and the electrodes that the language files must have
// names for.
void checkProtocols(const std::filesystem::path& dir, Report& report, Needs& needs) {
  const std::string name = kProtocolFileName;
  const auto bytes = readDataFile(dir / name);
  if (!bytes) return report(name, "can't be opened; the program doesn't start without it");
  if (auto damage = protocolDamage(*bytes)) report(name, *damage);
  // The count is in bytes 6 and 7, low byte first: 2C 01 is 300. The size is tested before,
  // because at() would throw on a shorter file.
  if (bytes->size() >= 8 && (bytes->at(6) | bytes->at(7) << 8) > kMaxProtocols) {
    report(name, "header: announces " + std::to_string(bytes->at(6) | bytes->at(7) << 8) +
                     " protocols, the program reads " + std::to_string(kMaxProtocols));
  }
  const ProtocolTable table = parseProtocolFile(*bytes).table;
  needs.protocolCount = table.protocolCount;
  for (int p = 0; p < table.protocolCount; ++p) {
    const auto& record = table.protocols[static_cast<size_t>(p)];
    const int used = table.variantCounts[static_cast<size_t>(p)];
    // A protocol with a single variant needs no variant name, so it doesn't raise the count.
    if (used >= 2) needs.variantNames = std::max(needs.variantNames, used);
    const std::string protocol = "protocol " + std::to_string(p);
    // Slot number `used` is taken as the empty one that ends the list, so the search starts one
    // behind it. With one variant in use, a filled slot 2 is reported.
    for (int v = used + 1; v < kVariantsPerProtocol; ++v) {
      if (!record.variants[static_cast<size_t>(v)].empty()) {
        report(name, protocol + ": variant slot " + std::to_string(v) +
                         " follows an empty slot, so it isn't shown");
      }
    }
    for (int v = 0; v < used; ++v) {
      const auto& variant = record.variants[static_cast<size_t>(v)];
      const std::string where = protocol + " variant " + std::to_string(v);
      for (int k = 0; k < variant.programCount(); ++k) {
        const int32_t n = variant.programs[static_cast<size_t>(k)];
        if (n < 1 || n > needs.programCount) {
          report(name,
                 where + " names program " + std::to_string(n) + ", which is not in the library");
        }
      }
      // The electrodes stand beside the variants under the same index, not inside them.
      const auto& set = record.electrodes[static_cast<size_t>(v)];
      const std::pair<const char*, int32_t> inputs[] = {
          {"inputA", set.inputA}, {"inputB", set.inputB}, {"outputC", set.outputC}};
      for (const auto& [input, e] : inputs) {
        // A number out of range is reported and kept out of needs.electrodes, because
        // checkLanguageTexts uses each entry less one as an index. Electrode 1 is index 0.
        if (e < 1 || e > kElectrodeNameCount) {
          report(name,
                 where + " " + input + ": electrode " + std::to_string(e) + " is outside 1 to 30");
        } else {
          needs.electrodes.insert(e);
        }
      }
    }
  }
}

// The structure of a language file that the reader forgives: lines, sections, their limits, and
// section T against the library.
void lintLanguageUnits(const std::string& name, std::u16string_view units, Report& report,
                       const Needs& needs) {
  // The text is a view into the caller's units and is valid only as long as they are. The number
  // counts from 1 over the whole file, headers included, so that an author finds the line in an
  // editor.
  struct Line {
    size_t number;
    std::u16string_view text;
  };
  std::vector<Line> lines;
  size_t number = 1;
  size_t start = 0;
  // A CR ends a line and takes the next unit with it, whatever that is. In "ab", CR, "Xcd" the
  // line "ab" is followed by "cd": the X at index 3 is reported as lost and the next line starts
  // at index 4.
  for (size_t k = 0; k < units.size(); ++k) {
    // The LF of a proper line end is stepped over below and doesn't get here. A lone LF ends no
    // line: it stays in the text and the line number doesn't move.
    if (units[k] == u'\n')
      report(name, "line " + std::to_string(number) + ": an LF without its CR");
    if (units[k] != u'\r') continue;
    if (k + 1 >= units.size() || units[k + 1] != u'\n') {
      report(name, "line " + std::to_string(number) +
                       ": a CR without its LF, so the unit after it is lost");
    }
    lines.push_back({number++, units.substr(start, k - start)});
    start = k + 2;
    ++k;
  }
  // After a CR as the very last unit, start lies one past the end. The test fails then too, which
  // keeps substr from throwing.
  if (start < units.size()) {
    report(name, "the last line doesn't end with CR LF");
    lines.push_back({number, units.substr(start)});
  }

  struct Section {
    char16_t letter;
    size_t header;
    std::vector<Line> lines;
  };
  std::vector<Section> sections;
  for (const Line& line : lines) {
    // Section T runs to the end of the file: a line in it that begins with # is an entry, not a
    // header. With T before E, E is therefore not seen as a section, and the order test below
    // reports it. Lines before the first header belong to no section and are passed over.
    const bool inT = !sections.empty() && sections.back().letter == u'T';
    if (!inT && !line.text.empty() && line.text[0] == u'#') {
      // A header of a lone # gets the letter 0, which matches no limit but still spoils the order,
      // so it is reported there.
      sections.push_back({line.text.size() > 1 ? line.text[1] : u'\0', line.number, {}});
    } else if (!sections.empty()) {
      sections.back().lines.push_back(line);
    }
  }
  std::u16string order;
  for (const auto& s : sections) order += s.letter;
  // One comparison finds missing, repeated, unknown and misplaced sections alike.
  if (order != u"CMLSPET") {
    report(name, "the sections are \"" + toUtf8(order) +
                     "\"; the program reads C, M, L, S, P, E, T in this order, each once");
  }

  // places is the number of lines a section may have, units the length of each line.
  struct Limit {
    char16_t letter;
    size_t places;
    size_t units;
    const char* what;
  };
  // Section C holds two tables one after the other, so its limit is the sum of both. T has no row
  // here because its limit depends on the library.
  static constexpr Limit kLimits[] = {
      {u'C', kMainWindowLines + kDialogTextCount, kMaxLineUnits,
       "main-window lines and dialog texts"},
      {u'M', kMessageCount, kMaxMessageUnits, "messages"},
      {u'L', kListTextCount, kMaxLineUnits, "list texts"},
      {u'S', kVariantNameCount, kMaxLineUnits, "variant names"},
      {u'P', kProtocolNameCount, kMaxLineUnits, "protocol names"},
      {u'E', kElectrodeNameCount, kMaxLineUnits, "electrode names"},
  };
  std::set<char16_t> seen;
  for (const auto& section : sections) {
    // Only the first section with a letter is examined. A repeated one has already been reported
    // by the order test.
    if (!seen.insert(section.letter).second) continue;
    const std::string header = "section " + toUtf8(std::u16string(1, section.letter));
    for (const Limit& limit : kLimits) {
      if (limit.letter != section.letter) continue;
      if (section.lines.size() > limit.places) {
        report(name, header + ": " + std::to_string(section.lines.size()) +
                         " lines, the program reads " + std::to_string(limit.places) + " " +
                         limit.what);
      }
      for (const Line& line : section.lines) {
        if (line.text.size() > limit.units) {
          report(name, "line " + std::to_string(line.number) + ": " +
                           std::to_string(line.text.size()) + " units, the program reads " +
                           std::to_string(limit.units));
        }
      }
    }
    if (section.letter == u'C' && section.lines.size() < static_cast<size_t>(kMainWindowLines)) {
      report(name, header + ": " + std::to_string(section.lines.size()) +
                       " lines, the main window needs " + std::to_string(kMainWindowLines));
    }
    if (section.letter != u'T') continue;

    if (section.lines.size() > static_cast<size_t>(needs.programCount)) {
      report(name, header + ": " + std::to_string(section.lines.size()) +
                       " names, the program reads as many as the library has programs (" +
                       std::to_string(needs.programCount) + ")");
    }
    std::map<int, size_t> named;  // number -> line
    for (const Line& line : section.lines) {
      const std::string where = "line " + std::to_string(line.number);
      // Without a space this is npos, and the whole line is taken as digits. The test below
      // refuses such a line even when it is a number, since it has no name.
      const size_t space = line.text.find(u' ');
      const std::u16string_view digits = line.text.substr(0, space);
      const bool isNumber = !digits.empty() && digits.size() <= kMaxProgramNumberChars &&
                            std::all_of(digits.begin(), digits.end(),
                                        [](char16_t c) { return c >= u'0' && c <= u'9'; });
      if (!isNumber || space == std::u16string_view::npos) {
        report(name, where + ": must be a program number, a space and the name");
        continue;
      }
      // The difference counts the space as well as the name, so the name itself may have one unit
      // less than the constant. "12 Abc" has 6 units with its space at 2: the difference is 4 and
      // the name has 3.
      if (line.text.size() - space > kMaxProgramNameUnits) {
        report(name, where + ": the name has " + std::to_string(line.text.size() - space - 1) +
                         " units, the program reads " + std::to_string(kMaxProgramNameUnits - 1));
      }
      // A difference of 1 means that the space is the last unit of the line.
      if (line.text.size() - space <= 1) report(name, where + ": the name is empty");
      // Up to six digits convert without a throw or an overflow. A longer number becomes 1000000,
      // more than six digits can say, and still fits the cast to int below.
      const long long n = digits.size() > 6 ? 1000000 : std::stoll(toUtf8(digits));
      if (n < 1 || n > needs.programCount) {
        report(name, where + ": names program " + toUtf8(digits) + ", which is not in the library");
        continue;
      }
      auto [it, added] = named.try_emplace(static_cast<int>(n), line.number);
      if (!added) {
        report(name, where + ": program " + std::to_string(n) + " is named twice (also line " +
                         std::to_string(it->second) + ")");
      }
    }
    // Stops at the highest number a name can have; checkLibrary has already reported the programs
    // above it.
    for (int n = 1; n <= std::min(needs.programCount, kMaxProgramNumber); ++n)
      if (!named.contains(n)) report(name, "program " + std::to_string(n) + " has no name");
  }
}

// What a place left empty still shows.
std::string builtInNote(std::span<const BuiltInText> table, int n) {
  // The note begins with a space and is empty when there is no built-in text, so callers can
  // append it to a finding as it is.
  const bool builtIn =
      std::any_of(table.begin(), table.end(), [n](const BuiltInText& t) { return t.number == n; });
  return builtIn ? " (the built-in English text is shown)" : "";
}

// The texts the program shows, as it reads them, that the language leaves empty.
void checkLanguageTexts(const std::string& name, std::span<const uint8_t> bytes, Report& report,
                        const Needs& needs) {
  // Two views of the same file are used. `file` has what the file itself gives, and `texts` has
  // the tables after it has been applied; a test on `texts` sees what is in place then, a test on
  // `file` sees a gap even where a built-in text fills it.
  const LanguageFile file = parseLanguageFile(bytes, needs.programCount);
  LanguageTexts texts;
  texts.reserveProgramNames(needs.programCount);
  applyLanguageFile(texts, file);
  // The texts the forms show must not be empty; a hint may be.
  for (int line : mainWindowCaptionNumbers()) {
    if (file.mainWindow.at(static_cast<size_t>(line)).empty())
      report(name, "main-window line " + std::to_string(line + 1) + " (a caption) is empty");
  }
  for (int n : dialogCaptionNumbers()) {
    if (texts.dialogTexts.at(static_cast<size_t>(n)).empty())
      report(name, "dialog text " + std::to_string(n) + " (a caption) is empty");
  }
  for (int n : kUsedMessages) {
    // As the file gives them: a place it leaves empty may still show a built-in text.
    const auto k = static_cast<size_t>(n);
    // A file may give fewer messages than the table has places, so a number past the end counts as
    // empty. This test also comes first to keep the index in range.
    if (k >= file.messages.size() || file.messages[k].empty()) {
      report(name, "message " + std::to_string(n) + " is empty" + builtInNote(kBuiltInMessages, n));
    }
  }
  // The control list's menu, the journal's texts and the others no form's table holds; one of
  // them is a hint.
  for (const BuiltInText& t : kBuiltInDialogTexts) {
    const auto k = static_cast<size_t>(t.number);
    if (k >= file.dialogTexts.size() || file.dialogTexts[k].empty()) {
      // This changes only the wording; an empty hint from this table is a finding like an empty
      // caption.
      const bool hint = t.number == kAddFromProtocolsHintText || t.number == kFindHintText;
      const char* what = hint ? " (a hint)" : " (a caption)";
      report(name, "dialog text " + std::to_string(t.number) + what + " is empty" +
                       builtInNote(kBuiltInDialogTexts, t.number));
    }
  }
  for (int n : kUsedListTexts) {
    if (texts.listTexts[static_cast<size_t>(n)].empty())
      report(name, "list text " + std::to_string(n) + " is empty");
  }
  // The protocol file may hold more protocols than there are places for names. The smaller number
  // keeps the index in range.
  for (int p = 0; p < std::min(needs.protocolCount, kProtocolNameCount); ++p) {
    if (texts.protocolNames[static_cast<size_t>(p)].empty())
      report(name, "protocol " + std::to_string(p) + " has no name");
  }
  for (int v = 0; v < std::min(needs.variantNames, kVariantNameCount); ++v) {
    if (texts.variantNames[static_cast<size_t>(v)].empty())
      report(name, "variant " + std::to_string(v) + " has no name");
  }
  for (int32_t e : needs.electrodes) {
    if (texts.electrodeNames[static_cast<size_t>(e - 1)].empty())
      report(name, "electrode " + std::to_string(e) + " has no name");
  }
}

// The program shows the names under "Alphabetical" in the order it reads them, sorting nothing.
void checkNameOrder(const std::string& name, const std::string& code,
                    std::span<const uint8_t> bytes, Report& report, const Needs& needs) {
  // There is no key function for a language whose order isn't known, and its names are then left
  // unchecked.
  const NameKeyFunction key = nameKeyFunction(code);
  if (!key) return;
  const auto names = parseLanguageFile(bytes, needs.programCount).programNames;
  const auto line = [](const ProgramName& p) { return std::to_string(p.number) + toUtf8(p.name); };
  for (size_t k = 1; k < names.size(); ++k) {
    // Neighbours are compared by key, and equal keys are in order. The first break ends the check:
    // keys A, C, B, A give one finding, for C before B, because one misplaced name would otherwise
    // bring several.
    if (key(names[k].name) < key(names[k - 1].name)) {
      return report(name, "section T is not in " + std::string(orderLanguageName(code)) +
                              " alphabetical order (\"" + line(names[k - 1]) + "\" before \"" +
                              line(names[k]) +
                              "\"); the Alphabetical list will show the file's order");
    }
  }
}

// Checks the text file and then the flag of one language. An early return in the text part ends
// the whole check, flag included.
void checkLanguage(const std::filesystem::path& dir, const std::string& code, Report& report,
                   const Needs& needs) {
  // Built from an empty folder, so findings show the path within the data folder. The files are
  // opened through paths built from dir.
  const std::string name = utf8FromPath(languageTextPath({}, code));
  const auto bytes = readDataFile(languageTextPath(dir, code));
  if (!bytes) return report(name, "can't be opened");
  // The division below drops the odd byte, so the loop, which reads two bytes at a time, stays
  // inside the data.
  if (bytes->size() % 2 != 0)
    report(name, "has an odd number of bytes; the last one is no UTF-16 unit");
  std::u16string units(bytes->size() / 2, u'\0');
  // The low byte comes first: 41 00 is the letter A, and the mark FF FE is U+FEFF.
  for (size_t k = 0; k < units.size(); ++k)
    units[k] = static_cast<char16_t>((*bytes)[2 * k] | (*bytes)[2 * k + 1] << 8);
  if (units.empty() || units[0] != 0xFEFF)
    return report(name, "doesn't begin with the byte-order mark, so nothing of it is applied");
  if (units.size() > kMaxLanguageFileUnits) {
    report(name, "holds " + std::to_string(units.size()) + " units, the program reads " +
                     std::to_string(kMaxLanguageFileUnits));
  }
  // The mark counts toward this limit, since it is still unit 0 here. Units behind the cut are
  // left out of the line checks.
  std::u16string_view data = std::u16string_view(units).substr(0, kMaxLanguageFileUnits);
  const size_t end = data.find(u'\uFFFF');
  if (end != std::u16string_view::npos) {
    report(name, "unit " + std::to_string(end) + " is U+FFFF, where the program's reading ends");
    data = data.substr(0, end);
  }
  // The mark is taken off, or the first line would begin with it instead of # and section C would
  // not be found. There is a unit to take off because units[0] was tested above.
  lintLanguageUnits(name, data.substr(1), report, needs);
  checkLanguageTexts(name, *bytes, report, needs);
  checkNameOrder(name, code, *bytes, report, needs);

  const std::string flag = utf8FromPath(languageFlagPath({}, code));
  std::error_code ec;
  // The true size is asked for separately because at most 4096 bytes of the picture are read. A
  // failure shows in ec and is tested together with the read.
  const auto fileSize = std::filesystem::file_size(languageFlagPath(dir, code), ec);
  // the headers and the colour table
  const auto picture = readFileBytes(languageFlagPath(dir, code), 4096);
  if (!picture || ec)
    return report(flag, "can't be opened; the program ends when it can't show the flag");
  int64_t width = 0;
  int64_t height = 0;
  // Also sets width and height, which the size test below needs.
  if (auto damage = bitmapDamage(*picture, fileSize, width, height)) return report(flag, *damage);
  // A negative height marks a bitmap stored from the top row down, so -25 has the right size too.
  if (width != 38 || (height != 25 && height != -25)) {
    report(flag, "is " + std::to_string(width) + " x " + std::to_string(height) +
                     " pixels, the flag's place is 38 x 25");
  }
}

// Returns the codes to check, with startCode among them even when the list lacks it or can't be
// opened. A code that the list repeats can appear twice; checkDataDir sorts that out.
std::vector<std::string> checkLanguageList(const std::filesystem::path& dir,
                                           const std::string& startCode, Report& report) {
  const std::string name = kLanguageListFileName;
  const auto bytes = readDataFile(dir / name);
  std::vector<std::string> codes;
  if (!bytes) {
    report(name, "can't be opened; the language dialog would list nothing");
  } else {
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    size_t number = 0;
    for (size_t start = 0; start < text.size();) {
      // Without a further LF the line runs to the end of the text. start then becomes size + 1,
      // which ends the loop.
      const size_t end = std::min(text.find('\n', start), text.size());
      std::string_view line = text.substr(start, end - start);
      start = end + 1;
      ++number;
      if (line.ends_with('\r')) line.remove_suffix(1);
      // An empty line has been counted already, so the numbers in later findings still match the
      // file.
      if (line.empty()) continue;
      const std::string where = "line " + std::to_string(number);
      if (line.size() > 254) {
        report(name,
               where + ": " + std::to_string(line.size()) + " characters, the program reads 254");
      }
      if (!isUsableLanguageCode(line.substr(0, 3))) {
        report(name, where + ": \"" + std::string(line.substr(0, 3)) +
                         "\" can't name a language's files, so the line is skipped");
      }
      // The name runs from the fifth character to the separator before the width; an escape
      // "[hex]" is one unit.
      size_t digits = line.size();
      while (digits > 0 && line[digits - 1] >= '0' && line[digits - 1] <= '9') --digits;
      // digits is now where the width begins. In "Eng English 50" that is index 12, and the name
      // is the 7 characters from index 4. Without the test, a value below 5 would wrap around in
      // the unsigned subtraction.
      const std::string_view display = digits > 5 ? line.substr(4, digits - 5) : std::string_view();
      size_t units = 0;
      // In "a[41]b" the steps go from 0 to 1, to 5 and to 6, which makes 3 units. A bracket that
      // isn't closed takes the rest of the name as one unit, so the loop still ends.
      for (size_t i = 0; i < display.size(); ++units)
        i = display[i] == '[' ? std::min(display.find(']', i), display.size() - 1) + 1 : i + 1;
      if (units > kMaxLanguageNameUnits) {
        report(name, where + ": the name has " + std::to_string(units) +
                         " units, the program shows " + std::to_string(kMaxLanguageNameUnits));
      }
    }
    const LanguageList list = parseLanguageList(text, startCode);
    if (list.entries.empty()) report(name, "lists no language");
    for (const auto& entry : list.entries) codes.push_back(entry.code);
  }
  // The start language goes first, so its files are checked even if the list doesn't offer it.
  if (std::find(codes.begin(), codes.end(), startCode) == codes.end())
    codes.insert(codes.begin(), startCode);
  return codes;
}

// The three sounds of the device dialogs. A folder may leave them out (the default sound plays);
// one that is there but can't be read, or is no wave file, is a finding.
void checkSounds(const std::filesystem::path& dir, Report& report) {
  for (const char* name : {"up.wav", "down.wav", "bom.wav"}) {
    const std::filesystem::path file = dir / name;
    std::error_code ec;
    // Looks at a link itself, not at its target. A link that leads nowhere thus counts as present
    // and is reported below as unreadable, where following it would pass it over as left out.
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) {
      continue;
    }
    const auto head = readFileBytes(file, 12);
    // The length is tested before the comparisons, which read up to byte 12: "RIFF", four bytes of
    // size, "WAVE".
    if (!head) {
      report(name, "can't be read; the default sound is played in its place");
    } else if (head->size() < 12 || std::memcmp(head->data(), "RIFF", 4) != 0 ||
               std::memcmp(head->data() + 8, "WAVE", 4) != 0) {
      report(name, "is not a wave file; the default sound is played in its place");
    }
  }
}

}  // namespace

// Gives kExitBadInput when dir is no folder, kExitClean without findings and kExitFindings
// otherwise. The order of the calls matters: the library fills needs for the protocols, and both
// fill it for the languages.
int checkDataDir(const std::filesystem::path& dir, std::ostream& out, std::ostream& err) {
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    err << utf8FromPath(dir) << ": not a folder\n";
    return kExitBadInput;
  }
  Report report{out};
  Needs needs;
  checkSettings(dir, report);
  checkLibrary(dir, report, needs);
  checkProtocols(dir, report, needs);
  // The program starts in the language of its settings file, or in English.
  const std::string startCode = loadSettings(dir / kSettingsFileName).code();
  std::set<std::string> done;
  // The set lets each code through once, so a language listed twice doesn't have its findings
  // doubled.
  for (const std::string& code : checkLanguageList(dir, startCode, report))
    if (done.insert(code).second) checkLanguage(dir, code, report, needs);
  checkSounds(dir, report);
  if (report.findings == 0) {
    out << utf8FromPath(dir) << ": clean\n";
    return kExitClean;
  }
  out << report.findings << (report.findings == 1 ? " finding\n" : " findings\n");
  return kExitFindings;
}

}  // namespace vamo::cli
