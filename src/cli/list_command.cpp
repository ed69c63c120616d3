// vamo-cli list: a saved control list as the main window shows it, or one written from items.
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/u16.h"
#include "base/utf8_path.h"
#include "cli/commands.h"
#include "cli/console_session.h"
#include "cli/control_items.h"
#include "cli/data_files.h"
#include "compose/control_editor.h"
#include "compose/list_file.h"
#include "format/program_library.h"

namespace vamo::cli {
namespace {

namespace fs = std::filesystem;

// Prints a saved control list, or with --save checks items from the command line and writes them
// as one. runList loads the program library and the language texts that both directions need, then
// hands over to printList or saveList. Reading passes the file's items through a ControlEditor and
// prints the view it returns; writing parses and checks each item before the file is touched.
// Problems with the list file are reported in both directions by reportListProblem.
constexpr const char* kName = "vamo-cli list";

struct ListOptions {
  std::string data;
  std::string file;
  bool save = false;
  std::vector<std::string> items;
};

int printList(const std::string& file, const ProgramLibrary& library, const LanguageTexts& texts) {
  const ListFileRead read = readListFile(pathFromUtf8(file), library);
  if (read.problem) {
    reportListProblem(kName, file, *read.problem, texts);
    return kExitRefused;
  }
  // Opened as the window opens it: every item through the control editor's own add.
  ControlList list;
  ControlEditor editor(list, library, texts);
  const ControlListView view = editor.replaceByItems(read.items);
  for (const std::u16string& line : view.lines) std::cout << toUtf8(line) << "\n";
  if (!view.total.empty()) std::cout << toUtf8(view.total) << "\n";
  return kExitClean;
}

// Collects all items first and writes once at the end, so a bad item anywhere leaves an existing
// file as it was. No items at all is accepted and goes to writeListFile as an empty list.
int saveList(const ListOptions& o, const ProgramLibrary& library, const LanguageTexts& texts) {
  if (o.items.size() > static_cast<size_t>(kMaxControlItems)) {
    std::cerr << kName << ": give at most " << kMaxControlItems << " items\n";
    return kExitBadInput;
  }
  std::vector<ListFileItem> items;
  for (const std::string& text : o.items) {
    const std::optional<ControlItem> item = parseItem(text, library);
    if (!item) {
      std::cerr << kName << ": " << notAnItem(text) << "\n";
      return kExitBadInput;
    }
    // What the window would refuse to open is not written either.
    if (item->kind == kKindProgram && library.program(item->program) == nullptr) {
      // items holds those accepted so far, so its size plus one is the position counted from 1: if
      // the third item fails, two are stored and the message says item 3.
      std::cerr << kName << ": item " << items.size() + 1 << ": program " << item->program
                << " is not in the library\n";
      return kExitRefused;
    }
    // A list file item has one number beside its kind: the program number for a program, the
    // seconds field for the other kinds.
    items.push_back({item->kind, item->kind == kKindProgram ? item->program : item->seconds});
  }
  if (const std::optional<ListFileProblem> problem =
          writeListFile(pathFromUtf8(o.file), items, texts)) {
    reportListProblem(kName, o.file, *problem, texts);
    return kExitRefused;
  }
  return kExitClean;
}

int runList(const ListOptions& o) {
  const fs::path dir = dataFolder(o.data);
  const std::optional<ProgramLibrary> library = loadProgramLibrary(dir / kLibraryFileName);
  // An unreadable library ends both directions, since reading and item parsing each take it.
  if (!library) {
    std::cerr << kName << ": cannot read " << utf8FromPath(dir / kLibraryFileName) << "\n";
    return kExitRefused;
  }
  const LanguageTexts texts = loadConsoleTexts(kName, dir, library->programCount, false);
  if (o.save) {
    return saveList(o, *library, texts);
  }
  // Refused rather than ignored, so that a forgotten --save isn't taken for a list that was
  // written.
  if (!o.items.empty()) {
    std::cerr << kName << ": items are given with --save only\n";
    return kExitBadInput;
  }
  return printList(o.file, *library, texts);
}

}  // namespace

void registerListCommand(CLI::App& app, int& exitCode) {
  // The callback holds a copy of this pointer, which keeps the fields alive for the parse.
  auto o = std::make_shared<ListOptions>();
  CLI::App* cmd = app.add_subcommand(
      "list", "print a saved control list as the main window shows it, or (--save) write one");
  addDataOption(*cmd, o->data, "folder of the data files");
  cmd->add_flag("--save", o->save, "write FILE from the items, as download takes them");
  cmd->add_option("file", o->file, "the saved list")->required();
  cmd->add_option("items", o->items, "with --save: P<program>, T<seconds> or W, 0 to 20 of them");
  cmd->callback([o, &exitCode] { exitCode = runList(*o); });
}

}  // namespace vamo::cli
