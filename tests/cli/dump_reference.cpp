/*
 * Reads one data file whole, lets its kind choose the parser, and turns the parsed structure into
 * a single Json tree that is written to a string only at the end. The functions in the unnamed
 * namespace each build the tree for one kind of file and hold no state. The key names and the
 * choice of which structure a value comes from decide the output, so a change to either shows up
 * as a difference in bytes.
 */
#include "dump_reference.h"

#include <sstream>
#include <string_view>

#include "base/u16.h"
#include "cli/data_files.h"
#include "cli/data_json.h"
#include "cli/data_sources.h"
#include "format/language_list.h"
#include "format/language_texts.h"
#include "format/program_library.h"
#include "format/protocol_table.h"
#include "format/settings.h"

namespace vamo::cli::test {

namespace {

// Takes any range whose elements jsonText accepts. An empty range gives [] and not null, because
// the list starts as an array.
template <typename Texts>
Json textArray(const Texts& texts) {
  Json list = Json::array();
  for (const auto& text : texts) list.push_back(jsonText(text));
  return list;
}

Json libraryDump(const ProgramLibrary& library) {
  Json programs = Json::array();
  // Programs are numbered from 1, so the last number is programCount itself. The entry is
  // dereferenced directly: every number in this range must have one.
  for (int n = 1; n <= library.programCount; ++n) {
    const ProgramEntry& entry = *library.program(n);
    programs.push_back({{"firstStep", entry.firstStep},
                        {"stepCount", entry.stepCount},
                        {"seconds", entry.seconds}});
  }
  Json steps = Json::array();
  for (const auto& step : library.uniqueSteps) {
    steps.push_back({{"seconds", step.seconds},
                     {"params", paramsHex(step.params)},
                     {"pad", step.pad},
                     {"frequency", step.frequency},
                     {"span", step.span}});
  }
  return {{"programCount", library.programCount},
          {"totalSteps", library.totalSteps},
          {"programs", programs},
          {"uniqueSteps", steps},
          {"stepToUnique", library.stepToUnique}};
}

Json protocolDump(const ProtocolTable& table) {
  Json nodeMap = Json::array();
  // Each node becomes an array of two: protocol 3 with variant 1 gives [3, 1].
  for (const auto& node : table.nodeMap) nodeMap.push_back({node.protocol, node.variant});
  const ProtocolSource source = protocolSourceOf(table);
  // Only the "protocols" member of protocolJson's result is taken; the other three values come
  // straight from the table.
  return {{"protocolCount", table.protocolCount},
          {"variantCounts", table.variantCounts},
          {"nodeMap", nodeMap},
          {"protocols", protocolJson(source)["protocols"]}};
}

Json languageDump(const LanguageFile& file, int programCount) {
  LanguageTexts texts;
  // Room is made before the file is applied, for the same count the caller gave the parser.
  texts.reserveProgramNames(programCount);
  applyLanguageFile(texts, file);
  Json names = Json::array();
  for (const auto& entry : texts.programNames)
    names.push_back({{"number", entry.number}, {"name", jsonText(entry.name)}});
  // "applied" is just the byte order mark flag. The main window's texts are read from the file
  // itself, the other lists from texts after the file was applied to it.
  return {{"applied", file.hasByteOrderMark},
          {"mainWindow", textArray(file.mainWindow)},
          {"dialogTexts", textArray(texts.dialogTexts)},
          {"messages", textArray(texts.messages)},
          {"listTexts", textArray(texts.listTexts)},
          {"variantNames", textArray(texts.variantNames)},
          {"protocolNames", textArray(texts.protocolNames)},
          {"electrodeNames", textArray(texts.electrodeNames)},
          {"programNames", names},
          {"nameIndexByNumber", texts.nameIndexByNumber}};
}

Json languageListDump(const LanguageList& list) {
  Json entries = Json::array();
  for (const auto& entry : list.entries) {
    entries.push_back({{"code", entry.code},
                       {"displayName", jsonText(entry.displayName)},
                       {"charWidth", entry.charWidth}});
  }
  // The key is there even when nothing is preselected; its value is then null.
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

// Gives nullopt when the file can't be read or its kind is unknown. Otherwise whatever the parser
// returned is dumped.
std::optional<std::string> referenceDump(const std::filesystem::path& file,
                                         const DumpOptions& options) {
  const auto bytes = readDataFile(file);
  if (!bytes) return std::nullopt;
  // A view of the same bytes for the two text parsers, without a copy: bytes must outlive it.
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  Json json;
  switch (dataFileKind(file)) {
    case DataFileKind::Library:
      json = libraryDump(parseProgramLibrary(*bytes));
      break;
    case DataFileKind::Protocols:
      json = protocolDump(parseProtocolFile(*bytes).table);
      break;
    case DataFileKind::LanguageText: {
      // The caller's count wins, then that of the library in the same folder, and the highest
      // program number is the fallback. With options.programCount = 3 the library is not even
      // loaded.
      int programCount = kMaxProgramNumber;
      if (options.programCount) {
        programCount = *options.programCount;
      } else if (auto library = loadProgramLibrary(file.parent_path() / kLibraryFileName)) {
        programCount = library->programCount;
      }
      json = languageDump(parseLanguageFile(*bytes, programCount), programCount);
      break;
    }
    case DataFileKind::LanguageList:
      json = languageListDump(parseLanguageList(text, options.currentCode));
      break;
    case DataFileKind::Settings:
      json = settingsDump(parseSettings(text));
      break;
    case DataFileKind::Unknown:
      // Leaves before writeJson, which would otherwise print the still empty tree.
      return std::nullopt;
  }
  std::ostringstream out;
  writeJson(out, json);
  return out.str();
}

}  // namespace vamo::cli::test
