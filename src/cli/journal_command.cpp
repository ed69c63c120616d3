// vamo-cli journal: the run journal as the journal window shows it, in the language of the data
// folder's settings, as lines, CSV or JSON.
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "app/journal.h"
#include "base/u16.h"
#include "base/utf8_path.h"
#include "cli/commands.h"
#include "cli/console_session.h"

namespace vamo::cli {
namespace {

constexpr const char* kName = "vamo-cli journal";

struct JournalOptions {
  std::string data;
  std::string since;
  std::string format = "text";
};

// A CSV field, quoted when it holds a separator, a quote or a line end.
std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) {
    return text;
  }
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') {
      out += '"';
    }
    out += c;
  }
  return out + "\"";
}

std::string shortForm(const JournalEntry& entry) {
  JournalEntry itemsOnly;
  itemsOnly.items = entry.items;
  const std::string line = journalLine(itemsOnly);
  return line.substr(line.rfind('\t') + 1);
}

int runJournal(const JournalOptions& o) {
  std::string since;
  if (!o.since.empty()) {
    const std::optional<std::string> start = journalSince(o.since);
    if (!start) {
      std::cerr << kName << ": --since takes YYYY-MM-DD, YYYY-MM-DD HH:MM or YYYY-MM-DD HH:MM:SS"
                << std::endl;
      return 2;
    }
    since = *start;
  }
  const std::optional<std::filesystem::path> file = journalPath();
  if (!file) {
    std::cerr << kName << ": the per-user data folder can't be told" << std::endl;
    return 2;
  }
  const LanguageTexts texts = loadConsoleTexts(kName, dataFolder(o.data), 0, true);
  const JournalContents contents = readJournal(*file, since);
  if (contents.damagedLines > 0) {
    std::cerr << kName << ": " << contents.damagedLines << " damaged line"
              << (contents.damagedLines == 1 ? "" : "s") << " of " << utf8FromPath(*file)
              << " left out" << std::endl;
  }

  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  if (o.format == "csv") {
    std::string header;
    for (const std::u16string& caption : journalColumnCaptions(texts)) {
      header += (header.empty() ? "" : ",") + csvField(toUtf8(caption));
    }
    std::cout << "code,value," << header << ",items,seconds\r\n";
  }
  for (const JournalEntry& entry : contents.entries) {
    JournalRow row = journalRow(entry, texts);
    if (row.details.empty() && entry.value > 0 &&
        (entry.kind == RunEventKind::DownloadRefused ||
         entry.kind == RunEventKind::DownloadFailed)) {
      row.details = fromUtf8(fallbackMessage(entry.value));
    }
    const std::string fields[] = {toUtf8(row.time), toUtf8(row.event), toUtf8(row.details),
                                  toUtf8(row.list), toUtf8(row.total)};
    if (o.format == "json") {
      rows.push_back({{"time", entry.time},
                      {"code", static_cast<int>(entry.kind)},
                      {"value", entry.value},
                      {"event", fields[1]},
                      {"details", fields[2]},
                      {"list", fields[3]},
                      {"total", fields[4]},
                      {"items", shortForm(entry)},
                      {"seconds", entry.totalSeconds}});
    } else if (o.format == "csv") {
      std::cout << static_cast<int>(entry.kind) << ',' << entry.value;
      for (const std::string& f : fields) {
        std::cout << ',' << csvField(f);
      }
      std::cout << ',' << csvField(shortForm(entry)) << ',' << entry.totalSeconds << "\r\n";
    } else {
      std::string line = fields[0] + "  " + fields[1];
      for (const std::string* f : {&fields[2], &fields[3], &fields[4]}) {
        if (!f->empty()) {
          line += "  " + *f;
        }
      }
      std::cout << line << '\n';
    }
  }
  if (o.format == "json") {
    std::cout << rows.dump(2) << '\n';
  }
  std::cout.flush();
  return 0;
}

}  // namespace

void registerJournalCommand(CLI::App& app, int& exitCode) {
  auto o = std::make_shared<JournalOptions>();
  CLI::App* cmd = app.add_subcommand(
      "journal", "print the run journal that vamo and the device commands of vamo-cli write");
  addDataOption(*cmd, o->data, "folder of the data files (its settings name the language)");
  cmd->add_option("--since", o->since, "only the events from this day or time on (local time)");
  cmd->add_option("--format", o->format, "text, csv or json")
      ->check(CLI::IsMember({"text", "csv", "json"}))
      ->capture_default_str();
  cmd->callback([o, &exitCode] { exitCode = runJournal(*o); });
}

}  // namespace vamo::cli
