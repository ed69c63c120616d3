// vamo-cli find: the programs and protocol variants that the main window's find line shows for
// the same words, with their numbers, names and times.
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/u16.h"
#include "base/utf8_path.h"
#include "cli/commands.h"
#include "cli/data_files.h"
#include "compose/library_find.h"
#include "compose/library_views.h"
#include "format/language_texts.h"
#include "format/program_library.h"
#include "format/protocol_table.h"
#include "format/settings.h"

namespace vamo::cli {
namespace {

namespace fs = std::filesystem;

// Looks the given words up in the data files and prints the matching programs and protocol
// variants. The registered callback hands the parsed options to runFind, which loads the program
// library, the protocol table and the language texts in that order and passes all three to
// findInLibrary. What is found goes to standard output through the two line builders, while
// messages go to standard error. The exit code tells a search with results from one without, and
// both from unusable input.
constexpr const char* kName = "vamo-cli find";

struct FindOptions {
  std::string data;
  std::string language;
  std::vector<std::string> words;
};

std::string programLine(const FoundProgram& p) {
  // As the numerical program list shows it, the name uncut.
  return toUtf8(format16("%3d.", p.number) + p.name + timeText(p.seconds));
}

// Protocol 12, variant 3 with programs 5 and 9 starts with " 12.3 " and ends in ": 5 9". The slash
// appears only for a variant that has a name of its own.
std::string variantLine(const FoundVariant& v) {
  std::u16string line = format16("%3d.%d ", v.protocol, v.variant) + v.protocolName;
  if (!v.variantName.empty()) {
    line += u" / " + v.variantName;
  }
  line += timeText(v.seconds) + u":";
  for (int32_t n : v.programs) line += format16(" %d", n);
  return toUtf8(line);
}

int runFind(const FindOptions& o) {
  const fs::path dir = dataFolder(o.data);
  const std::optional<ProgramLibrary> library = loadProgramLibrary(dir / kLibraryFileName);
  if (!library) {
    std::cerr << kName << ": cannot read " << utf8FromPath(dir / kLibraryFileName) << "\n";
    return kExitBadInput;
  }
  const ProtocolLoad protocols = loadProtocolFile(dir / kProtocolFileName);
  if (protocols.status == ProtocolLoadStatus::CannotOpen) {
    std::cerr << kName << ": cannot read " << utf8FromPath(dir / kProtocolFileName) << "\n";
    return kExitBadInput;
  }
  // Unlike a file that can't be opened, a wrong header only warns: the search goes on, so programs
  // can still be found.
  if (protocols.status == ProtocolLoadStatus::WrongHeader) {
    std::cerr << kName << ": " << utf8FromPath(dir / kProtocolFileName) << ": "
              << kProtocolHeaderRefusal << "; no protocols are searched\n";
  }
  const std::string code =
      o.language.empty() ? loadSettings(dir / kSettingsFileName).code() : o.language;
  // The code becomes part of a file path in the data folder, so separators, dots and colons are
  // refused. The check covers a code from the settings as well as one from --language.
  if (code.size() != 3 || code.find_first_of("/\\.:") != std::string::npos) {
    std::cerr << kName << ": not a language code: " << code << "\n";
    return kExitBadInput;
  }
  LanguageTexts texts;
  // The parse below is given texts.programCapacity, so room for the library's programs has to be
  // reserved first.
  texts.reserveProgramNames(library->programCount);
  const std::optional<std::vector<uint8_t>> bytes = readLanguageFile(dir, code);
  if (!bytes) {
    std::cerr << kName << ": cannot read " << utf8FromPath(languageTextPath(dir, code)) << "\n";
    return kExitBadInput;
  }
  applyLanguageFile(texts, parseLanguageFile(*bytes, texts.programCapacity));

  std::string text;
  for (const std::string& word : o.words) {
    // Words are joined by single spaces: "back" and "pain" give "back pain", the same as one
    // quoted argument would.
    text += (text.empty() ? "" : " ") + word;
  }
  const FindResult found = findInLibrary(*library, protocols.table, texts, fromUtf8(text));
  if (!found.programs.empty()) {
    std::cout << "programs:\n";
    for (const FoundProgram& p : found.programs) std::cout << programLine(p) << "\n";
  }
  if (!found.variants.empty()) {
    std::cout << "protocol variants (protocol.variant, name, time: programs):\n";
    for (const FoundVariant& v : found.variants) std::cout << variantLine(v) << "\n";
  }
  // One section with a result is enough for kExitClean; a heading is printed only for a section
  // that has lines.
  return found.programs.empty() && found.variants.empty() ? kExitFindings : kExitClean;
}

}  // namespace

void registerFindCommand(CLI::App& app, int& exitCode) {
  // CLI11 fills these fields during the parse, after this function has returned. The callback's
  // copy of the pointer keeps them alive until then.
  auto o = std::make_shared<FindOptions>();
  CLI::App* cmd = app.add_subcommand(
      "find",
      "print the programs and protocol variants the main window's find line shows for TEXT: "
      "program numbers and words anywhere in program, protocol and variant names, without regard "
      "to case or accents; every word must be found (exit 1 when nothing is)");
  addDataOption(*cmd, o->data, "folder of the data files");
  cmd->add_option("--language", o->language,
                  "the language of the names (its three-letter code); default: vamo.cff's");
  cmd->add_option("text", o->words, "the words to find")->required();
  cmd->callback([o, &exitCode] { exitCode = runFind(*o); });
}

}  // namespace vamo::cli
