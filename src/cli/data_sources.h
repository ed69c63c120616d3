#pragma once
// The readable sources of the data files and their JSON form. Reading reports the first field
// that is wrong ("programs[3].steps[1]: ..."); writing gives the form that reads back the same.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/data_json.h"
#include "format/library_writer.h"
#include "format/protocol_writer.h"
#include "format/wave_writer.h"

namespace vamo::cli {

// {"steps":[{"seconds","params","pad","frequency","span"}],
//  "programs":[{"number" (optional, its place from 1),"seconds" (optional, else the sum of its
//  steps),"steps":[places in "steps"]}]}
std::optional<std::string> librarySourceFromJson(const nlohmann::json& json, LibrarySource& source);
Json libraryJson(const LibrarySource& source);

// {"protocols":[{"variants":[{"programs":[...],"electrodes":[inputA,inputB,outputC]}]}]}
std::optional<std::string> protocolSourceFromJson(const nlohmann::json& json,
                                                  ProtocolSource& source);
Json protocolJson(const ProtocolSource& source);

// {"sampleRate","milliseconds","startHz","endHz","volume"}
std::optional<std::string> toneFromJson(const nlohmann::json& json, ToneSpec& tone);

struct FlagPicture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB, row by row from the top
};

// A picture drawn in text: palette lines "X = RRGGBB", then one line of characters per row, all
// rows as long; blank lines and lines beginning with "#" are skipped.
std::optional<std::string> flagFromText(std::string_view text, FlagPicture& flag);

// The 18 uppercase hex digits of a step's params.
std::string paramsHex(const std::array<uint8_t, 9>& params);

}  // namespace vamo::cli
