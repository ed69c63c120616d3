#pragma once
// A data set at the limits of the data files, made in code so that tests and benchmarks can
// write it into a temporary folder: 550 named programs, 28000 steps with no two equal, 200
// protocols of 10 full variants, a language file of 65535 units.
#include <filesystem>
#include <optional>
#include <string>

#include "format/library_writer.h"
#include "format/protocol_writer.h"

namespace vamo {

inline constexpr int kStressPrograms = 550;

LibrarySource stressLibrarySource();
ProtocolSource stressProtocolSource();
// The text of "Eng.txt" after its byte-order mark: every text place and table filled, section T
// naming every program, 65534 units so that the file holds exactly 65535.
std::u16string stressLanguageText();

// Writes vamo.mcb, ktprot2.spb, Eng.txt, Eng_flag.bmp and language.def into dir (which must
// exist). The problem when a file can't be written.
std::optional<std::string> writeStressData(const std::filesystem::path& dir);

}  // namespace vamo
