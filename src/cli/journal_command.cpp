// vamo-cli journal: the run journal as the journal window shows it, in the language of the data
// folder's settings, as lines, CSV or JSON.
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "app/journal.h"
#include "base/u16.h"
#include "base/utf8_path.h"
#include "cli/commands.h"
#include "cli/console_session.h"
#include "cli/csv_text.h"

namespace vamo::cli {
namespace {

// Reads the run journal entry by entry and prints each one as text, CSV or JSON. The options are
// checked, the journal file chosen and the language texts loaded before anything is printed;
// scanJournal then calls one lambda per entry, which makes a row of shown texts and writes it in
// the chosen format. The JSON array is framed by hand around that scan, with a flag shared between
// the lambda and the closing step. Messages go to standard error, so standard output holds nothing
// but the journal.
constexpr const char* kName = "vamo-cli journal";

struct JournalOptions {
  std::string data;
  std::string since;
  std::string format = "text";
  bool simulated = false;
};

// JSON's own indent for a value inside the top array, so that the array written row by row
// reads as one written whole.
std::string indentedRow(const nlohmann::ordered_json& row) {
  const std::string text = row.dump(2);
  std::string out = "  ";
  for (char c : text) {
    out += c;
    // JSON escapes line breaks inside strings, so a '\n' met here is layout and the added indent
    // can't alter a value.
    if (c == '\n') {
      out += "  ";
    }
  }
  return out;
}

// Gets the items' short notation from journalLine by formatting an entry that holds nothing else
// and keeping what follows the last tab. Without a tab, rfind gives npos, and npos + 1 wraps to 0,
// so the whole line is returned.
std::string shortForm(const JournalEntry& entry) {
  JournalEntry itemsOnly;
  itemsOnly.items = entry.items;
  const std::string line = journalLine(itemsOnly);
  return line.substr(line.rfind('\t') + 1);
}

int runJournal(const JournalOptions& o) {
  // Stays empty without --since, and is otherwise the start that journalSince made of the user's
  // text.
  std::string since;
  if (!o.since.empty()) {
    const std::optional<std::string> start = journalSince(o.since);
    if (!start) {
      std::cerr << kName << ": --since takes a date and time that can be, as YYYY-MM-DD, "
                << "YYYY-MM-DD HH:MM or YYYY-MM-DD HH:MM:SS (or with a T for the space): "
                << o.since << " is none" << std::endl;
      return 2;
    }
    since = *start;
  }
  const std::optional<std::filesystem::path> file =
      journalPath(o.simulated ? JournalKind::SimulatedDevice : JournalKind::RealDevice);
  if (!file) {
    std::cerr << kName << ": the per-user data folder can't be told" << std::endl;
    return 1;
  }
  const LanguageTexts texts = loadConsoleTexts(kName, dataFolder(o.data), 0, true);

  // Each entry is written as it is read, so that nothing grows with the journal.
  if (o.format == "csv") {
    // The same names in every language, for the programs that read it.
    std::cout << "code,value,time,event,details,list,total,items,seconds\r\n";
  } else if (o.format == "json") {
    std::cout << '[';
  }
  bool first = true;
  const JournalScan scan = scanJournal(*file, since, [&](JournalEntry&& entry) {
    JournalRow row = journalRow(entry, texts);
    // A refused or failed download that has a value but no details text gets fallbackMessage for
    // that value, so that the row still says what went wrong.
    if (row.details.empty() && entry.value > 0 &&
        (entry.kind == RunEventKind::DownloadRefused ||
         entry.kind == RunEventKind::DownloadFailed)) {
      row.details = fromUtf8(fallbackMessage(entry.value));
    }
    const std::string fields[] = {toUtf8(row.time), toUtf8(row.event), toUtf8(row.details),
                                  toUtf8(row.list), toUtf8(row.total)};
    if (o.format == "json") {
      const nlohmann::ordered_json json = {
          {"time", entry.time},           {"code", static_cast<int>(entry.kind)},
          {"value", entry.value},         {"event", fields[1]},
          {"details", fields[2]},         {"list", fields[3]},
          {"total", fields[4]},           {"items", shortForm(entry)},
          {"seconds", entry.totalSeconds}};
      // The separator goes before each row instead of after it, because the scan doesn't tell
      // which entry is the last.
      std::cout << (first ? "\n" : ",\n") << indentedRow(json);
    } else if (o.format == "csv") {
      std::cout << static_cast<int>(entry.kind) << ',' << entry.value;
      for (const std::string& f : fields) {
        std::cout << ',' << csvText(f);
      }
      // The item notation and the plain seconds follow the shown texts, in the order of the header
      // line; the two must be changed together.
      std::cout << ',' << csvText(shortForm(entry)) << ',' << entry.totalSeconds << "\r\n";
    } else {
      std::string line = fields[0] + "  " + fields[1];
      // Time and event are printed even when empty. Details, list and total are skipped when
      // empty, so no run of blanks stands for them.
      for (const std::string* f : {&fields[2], &fields[3], &fields[4]}) {
        if (!f->empty()) {
          line += "  " + *f;
        }
      }
      std::cout << line << '\n';
    }
    first = false;
  });
  if (o.format == "json") {
    // With no entries the output is "[]" on one line; after at least one row the bracket gets a
    // line of its own.
    std::cout << (first ? "]\n" : "\n]\n");
  }
  // Standard output is flushed before the note on damaged lines, so that the note follows the
  // entries when both streams go to one console. Damaged lines don't change the exit code.
  std::cout.flush();
  if (scan.damagedLines > 0) {
    std::cerr << kName << ": " << scan.damagedLines << " damaged line"
              << (scan.damagedLines == 1 ? "" : "s") << " of " << utf8FromPath(*file) << " left out"
              << std::endl;
  }
  return 0;
}

}  // namespace

void registerJournalCommand(CLI::App& app, int& exitCode) {
  // Shared with the callback, since the options are filled in and read only after this function
  // has returned.
  auto o = std::make_shared<JournalOptions>();
  CLI::App* cmd = app.add_subcommand(
      "journal", "print the run journal that vamo and the device commands of vamo-cli write");
  addDataOption(*cmd, o->data, "folder of the data files (its settings name the language)");
  cmd->add_option("--since", o->since,
                  "only the events from this day or time on, in local time: YYYY-MM-DD, "
                  "YYYY-MM-DD HH:MM or YYYY-MM-DD HH:MM:SS");
  cmd->add_flag("--simulated", o->simulated,
                "the journal of the simulated and socket devices (vamo-demo, --device sim or "
                "unix:) instead of the real device's");
  cmd->add_option("--format", o->format, "text, csv or json")
      ->check(CLI::IsMember({"text", "csv", "json"}))
      ->capture_default_str();
  cmd->callback([o, &exitCode] { exitCode = runJournal(*o); });
}

}  // namespace vamo::cli
