#pragma once
// The data tools of vamo-cli as functions on streams, so that tests run them without a process.
// Each returns the exit code: 0 done or clean, 1 findings, 2 bad input (one line on err naming
// the file and the field).
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

namespace vamo::cli {

struct DumpOptions {
  std::optional<int> programCount;  // .txt: else the count of the vamo.mcb beside it, else 550
  std::string currentCode = "Eng";  // .def: the language whose entry is preselected
};

// Prints what the program reads from a data file as JSON, by the file's extension.
int dumpFile(const std::filesystem::path& file, const DumpOptions& options, std::ostream& out,
             std::ostream& err);

// The same into a file: written as it goes into a file beside the output, which replaces the
// output only when the dump succeeded.
int dumpFileTo(const std::filesystem::path& file, const DumpOptions& options,
               const std::filesystem::path& output, std::ostream& err);

enum class SourceKind { Library, Protocols, Language, Flag, Sound };

// Turns a readable source into the data file. With sortNames, a language's section T is written
// in the alphabetical order of the language that the output (or else the source) is named for.
int buildFile(SourceKind kind, const std::filesystem::path& source,
              const std::filesystem::path& output, std::ostream& err, bool sortNames = false);

// Turns a library, protocol or language text file back into its source; building that source
// gives the same bytes.
int exportFile(const std::filesystem::path& file, const std::filesystem::path& output,
               std::ostream& err);

// Reads a data folder as the program would and reports what an author must fix.
int checkDataDir(const std::filesystem::path& dir, std::ostream& out, std::ostream& err);

// Writes the stress data set into dir (made when missing).
int generateStress(const std::filesystem::path& dir, std::ostream& err);

}  // namespace vamo::cli
