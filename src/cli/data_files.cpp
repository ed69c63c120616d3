/*
 * Recognises data files by extension, reads them whole and tells where a library or protocol file
 * breaks off. The two damage checks work on bytes already in memory and share no state. Each goes
 * front to back, header first, because the sizes found there place what follows, and stops at the
 * first problem; nullopt means it found none.
 */
#include "cli/data_files.h"

#include "base/file_bytes.h"
#include "base/utf8_path.h"
#include "format/program_library.h"
#include "format/protocol_table.h"

namespace vamo::cli {

// Only the last extension counts: "a.txt.mcb" is a Library, and a name without an extension is
// Unknown.
DataFileKind dataFileKind(const std::filesystem::path& file) {
  const std::string ext = utf8FromPath(file.extension());
  if (ext == ".mcb") return DataFileKind::Library;
  if (ext == ".spb") return DataFileKind::Protocols;
  if (ext == ".txt") return DataFileKind::LanguageText;
  if (ext == ".def") return DataFileKind::LanguageList;
  if (ext == ".cff") return DataFileKind::Settings;
  return DataFileKind::Unknown;
}

std::optional<std::vector<uint8_t>> readDataFile(const std::filesystem::path& file) {
  // The largest valid file is a protocol file that skips 65535 chunks; one byte more shows
  // that a file goes on.
  constexpr size_t kBound =
      kProtocolHeaderSize + 64 * 65535 + kProtocolRecordSize * kMaxProtocols + 1;
  return readFileBytes(file, kBound);
}

std::optional<std::string> libraryDamage(std::span<const uint8_t> bytes) {
  const size_t size = bytes.size();
  const LibraryHeader header = readLibraryHeader(bytes);
  if (!header.complete)
    return "header: the file ends at byte " + std::to_string(size) + ", inside the 16-byte header";
  const size_t programCount = static_cast<size_t>(header.programCount);
  const size_t tableStart = header.stepTableAt();
  // A file that ends exactly at tableStart passes here and below, as a library with no steps.
  if (size < tableStart) {
    return "programs: the file ends at byte " + std::to_string(size) + ", inside the records of " +
           std::to_string(programCount) + " programs";
  }
  size_t steps = 0;
  for (size_t offset = tableStart; offset + kLibraryStepSize <= size; offset += kLibraryStepSize) {
    // Two FF bytes where a step would begin end the table, as does the step limit; what follows is
    // not looked at.
    if ((bytes[offset] == 0xFF && bytes[offset + 1] == 0xFF) ||
        steps == static_cast<size_t>(kMaxLibrarySteps))
      return std::nullopt;
    ++steps;
  }
  // Reached when the whole steps ran out without an end mark. Steps count from 0: after two whole
  // ones and a few more bytes the cut is in step 2.
  if ((size - tableStart) % kLibraryStepSize != 0)
    return "step table: the file ends inside step " + std::to_string(steps);
  return std::nullopt;
}

std::optional<std::string> protocolDamage(std::span<const uint8_t> bytes) {
  const size_t size = bytes.size();
  if (size < static_cast<size_t>(kProtocolHeaderSize))
    return "header: the file ends at byte " + std::to_string(size) + ", inside the 64-byte header";
  if (bytes[0] != 'Q' || bytes[1] != 'V' || bytes[2] != 'A' || bytes[3] != 2)
    return kProtocolHeaderRefusal;
  // Both counts are little-endian: bytes 02 01 give 258.
  const size_t skipBlocks = bytes[4] | static_cast<size_t>(bytes[5]) << 8;
  const size_t announced = bytes[6] | static_cast<size_t>(bytes[7]) << 8;
  const size_t first = kProtocolHeaderSize + 64 * skipBlocks;
  if (size < first) {
    return "header: the file ends at byte " + std::to_string(size) + ", inside the " +
           std::to_string(skipBlocks) + " chunks it skips";
  }
  const size_t count = std::min(announced, static_cast<size_t>(kMaxProtocols));
  if (size < first + kProtocolRecordSize * count) {
    // The whole records before the cut give its index: two and a half records present name
    // protocols[2].
    const size_t cut = (size - first) / kProtocolRecordSize;
    return "protocols[" + std::to_string(cut) + "]: the file ends inside this record, of " +
           std::to_string(announced) + " announced";
  }
  return std::nullopt;
}

}  // namespace vamo::cli
