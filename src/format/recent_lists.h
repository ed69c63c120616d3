#pragma once
// The saved control lists opened or saved last, newest first, in a file of their own beside the
// settings ("vamo.rcl"), so that the six-line settings file stays as it is. One UTF-8 path a
// line (on POSIX the path's own bytes).
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vamo {

inline constexpr const char* kRecentListsFileName = "vamo.rcl";
inline constexpr int kMaxRecentLists = 5;
// No five paths come near this; the rest of a larger file is not read.
inline constexpr size_t kMaxRecentListsBytes = size_t{64} * 1024;

// The paths of the text, at most five, each once; empty lines and CR are dropped.
std::vector<std::filesystem::path> parseRecentLists(std::string_view text);
std::vector<std::filesystem::path> loadRecentLists(const std::filesystem::path& file);
std::string formatRecentLists(const std::vector<std::filesystem::path>& paths);

// The path moves to the front (an earlier place of it goes); the list keeps at most five. A path
// that a line can't hold (one with a line break) is left out.
void rememberRecentList(std::vector<std::filesystem::path>& paths,
                        const std::filesystem::path& path);
// Atomic; false when nothing could be written.
bool saveRecentLists(const std::filesystem::path& file,
                     const std::vector<std::filesystem::path>& paths);

}  // namespace vamo
