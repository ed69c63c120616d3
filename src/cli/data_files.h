#pragma once
// What the data tools need beyond the readers: which data file a name is, whole-file reads, and
// the damage the readers tolerate silently (cut-off files) but an author must hear about.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vamo::cli {

// One exit status per kind of fault, the same in every command: 2 the command line is wrong (an
// option, an item, a count); 1 the data, a file or the device refused (a file that can't be
// read or written, a list naming a program the library lacks, a device that failed). check's 1
// is its findings.
inline constexpr int kExitClean = 0;
inline constexpr int kExitFindings = 1;
inline constexpr int kExitRefused = 1;
inline constexpr int kExitBadInput = 2;

enum class DataFileKind { Library, Protocols, LanguageText, LanguageList, Settings, Unknown };

// By the file's extension: .mcb, .spb, .txt, .def, .cff.
DataFileKind dataFileKind(const std::filesystem::path& file);

// The whole file up to a bound that no valid data file reaches; nullopt when it can't be opened.
std::optional<std::vector<uint8_t>> readDataFile(const std::filesystem::path& file);

// Where a library file is cut off: inside the header, the program records or a step.
std::optional<std::string> libraryDamage(std::span<const uint8_t> bytes);
inline constexpr const char* kProtocolHeaderRefusal =
    "header: not a protocol file (it must begin with \"QVA\" and version 2)";

// A wrong header, or where a protocol file is cut off before the records it announces.
std::optional<std::string> protocolDamage(std::span<const uint8_t> bytes);

}  // namespace vamo::cli
