// vamo-cli dump: what the program reads from one data file, as JSON.
#include <string_view>

#include "base/u16.h"
#include "base/utf8_path.h"
#include "cli/data_commands.h"
#include "cli/data_files.h"
#include "cli/data_json.h"
#include "cli/data_sources.h"
#include "format/language_list.h"
#include "format/language_texts.h"
#include "format/program_library.h"
#include "format/protocol_table.h"
#include "format/settings.h"

namespace vamo::cli {

namespace {

// The large dumps are written as they go, element by element, never as one tree (a library's
// tree of steps takes many times the file); the layout is writeJson's.
void textArray(JsonWriter& json, std::string_view key, const auto& texts) {
  // Writes one key with an array of strings. The caller must have an object open; end closes just
  // the array, so the next key lands in that same object. An empty list gives an empty array, and
  // the key is still there.
  json.key(key);
  json.beginArray();
  for (const auto& text : texts) json.value(jsonText(text));
  json.end();
}

void libraryDump(JsonWriter& json, const ProgramLibrary& library) {
  json.beginObject();
  json.key("programCount");
  json.value(library.programCount);
  json.key("totalSteps");
  json.value(library.totalSteps);
  json.key("programs");
  json.beginArray();
  // Programs are numbered from 1, so a count of 3 asks for 1, 2 and 3, and a count of 0 leaves the
  // array empty. The entry is dereferenced untested, which relies on each number in this range
  // having one.
  for (int n = 1; n <= library.programCount; ++n) {
    const ProgramEntry& entry = *library.program(n);
    json.value({{"firstStep", entry.firstStep},
                {"stepCount", entry.stepCount},
                {"seconds", entry.seconds}});
  }
  json.end();
  json.key("uniqueSteps");
  json.beginArray();
  for (const auto& step : library.uniqueSteps) {
    json.value({{"seconds", step.seconds},
                {"params", paramsHex(step.params)},
                {"pad", step.pad},
                {"frequency", step.frequency},
                {"span", step.span}});
  }
  json.end();
  json.key("stepToUnique");
  // Written as the table holds it, not joined with uniqueSteps: the reader of the dump follows the
  // indices, and shared steps aren't repeated in the output.
  json.numbers(library.stepToUnique);
  json.end();
}

void protocolDump(JsonWriter& json, const ProtocolTable& table) {
  json.beginObject();
  json.key("protocolCount");
  json.value(table.protocolCount);
  json.key("variantCounts");
  json.numbers(table.variantCounts);
  json.key("nodeMap");
  json.beginArray();
  // Json::array fixes the form as a plain pair: protocol 3 with variant 1 is written as [3,1].
  for (const auto& node : table.nodeMap) json.value(Json::array({node.protocol, node.variant}));
  json.end();
  json.key("protocols");
  json.beginArray();
  // The same conversion that exportFile uses, so the dump groups variants under their protocols
  // just as an exported source does.
  const ProtocolSource source = protocolSourceOf(table);
  for (const auto& variants : source.protocols) {
    // A small tree for one protocol, written and dropped before the next. Starting from an
    // explicit array makes a protocol without variants show [] and not null.
    Json list = Json::array();
    for (const auto& variant : variants)
      list.push_back({{"programs", variant.programs}, {"electrodes", variant.electrodes}});
    json.value({{"variants", list}});
  }
  json.end();
  json.end();
}

void languageDump(JsonWriter& json, const LanguageFile& file, int programCount) {
  LanguageTexts texts;
  // Room for the names has to be made before the file is applied. programCount must be the number
  // the file was parsed with; dumpFile passes the same value to both.
  texts.reserveProgramNames(programCount);
  applyLanguageFile(texts, file);
  json.beginObject();
  json.key("applied");
  json.value(file.hasByteOrderMark);
  // The main window texts come straight from the parsed file. The lists below come from texts, so
  // they show the state after the file has been applied.
  textArray(json, "mainWindow", file.mainWindow);
  textArray(json, "dialogTexts", texts.dialogTexts);
  textArray(json, "messages", texts.messages);
  textArray(json, "listTexts", texts.listTexts);
  textArray(json, "variantNames", texts.variantNames);
  textArray(json, "protocolNames", texts.protocolNames);
  textArray(json, "electrodeNames", texts.electrodeNames);
  json.key("programNames");
  json.beginArray();
  for (const auto& entry : texts.programNames)
    json.value({{"number", entry.number}, {"name", jsonText(entry.name)}});
  json.end();
  json.key("nameIndexByNumber");
  json.numbers(texts.nameIndexByNumber);
  json.end();
}

Json languageListDump(const LanguageList& list) {
  Json entries = Json::array();
  for (const auto& entry : list.entries) {
    entries.push_back({{"code", entry.code},
                       {"displayName", jsonText(entry.displayName)},
                       {"charWidth", entry.charWidth}});
  }
  // The key preselected is always present, with null when the list chose no entry, so a reader can
  // tell that case from a missing field.
  return {{"entries", entries},
          {"preselected", list.preselected ? Json(*list.preselected) : Json(nullptr)}};
}

Json settingsDump(const Settings& settings) {
  return {
      {"listOrder", settings.listOrder == ListOrder::Alphabetical ? "Alphabetical" : "Numerical"},
      {"languageCode", jsonText(fromAscii(settings.languageCode))},
      {"charWidth", settings.charWidth},
      {"windowHeight", settings.windowHeight},
      {"windowWidth", settings.windowWidth},
      {"productId", settings.productId}};
}

}  // namespace

int dumpFile(const std::filesystem::path& file, const DumpOptions& options, std::ostream& out,
             std::ostream& err) {
  const DataFileKind kind = dataFileKind(file);
  if (kind == DataFileKind::Unknown) {
    err << utf8FromPath(file)
        << ": the name doesn't say which data file it is (.mcb, .spb, .txt, .def or .cff)\n";
    return kExitBadInput;
  }
  const auto bytes = readDataFile(file);
  if (!bytes) {
    err << utf8FromPath(file) << ": can't be opened\n";
    return kExitRefused;
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  // The program refuses a protocol file with a wrong header, and so does the dump; a file cut
  // short it reads as far as it goes, and the dump shows that, saying where the file ends.
  if (kind == DataFileKind::Protocols &&
      parseProtocolFile(*bytes).status == ProtocolLoadStatus::WrongHeader) {
    err << utf8FromPath(file) << ": " << kProtocolHeaderRefusal << "\n";
    return kExitRefused;
  }
  std::optional<std::string> damage;
  if (kind == DataFileKind::Library) damage = libraryDamage(*bytes);
  if (kind == DataFileKind::Protocols) damage = protocolDamage(*bytes);
  if (options.programCount && (*options.programCount < 0 || *options.programCount > 0xFFFF)) {
    err << utf8FromPath(file) << ": --program-count: must be 0 to 65535\n";
    return kExitBadInput;
  }
  switch (kind) {
    case DataFileKind::Library: {
      JsonWriter json(out);
      libraryDump(json, parseProgramLibrary(*bytes));
      json.finish();
      break;
    }
    case DataFileKind::Protocols: {
      JsonWriter json(out);
      protocolDump(json, parseProtocolFile(*bytes).table);
      json.finish();
      break;
    }
    case DataFileKind::LanguageText: {
      int programCount = kMaxProgramNumber;
      if (options.programCount) {
        programCount = *options.programCount;
      } else if (auto library = loadProgramLibrary(file.parent_path() / kLibraryFileName)) {
        programCount = library->programCount;
      }
      JsonWriter json(out);
      languageDump(json, parseLanguageFile(*bytes, programCount), programCount);
      json.finish();
      break;
    }
    case DataFileKind::LanguageList:
      writeJson(out, languageListDump(parseLanguageList(text, options.currentCode)));
      break;
    case DataFileKind::Settings:
      writeJson(out, settingsDump(parseSettings(text)));
      break;
    case DataFileKind::Unknown:
      break;
  }
  if (damage) {
    err << utf8FromPath(file) << ": cut short, shown as the program reads it: " << *damage << "\n";
  }
  return kExitClean;
}

}  // namespace vamo::cli
