/*
 * Keeps the list of recent control lists and its text form. loadRecentLists reads the file and
 * leaves the splitting to parseRecentLists; rememberRecentList changes only the list in memory, so
 * saveRecentLists has to follow for the change to last.
 */
#include "format/recent_lists.h"

#include <algorithm>
#include <system_error>

#include "base/file_bytes.h"
#include "base/utf8_path.h"

namespace vamo {
namespace {

// An empty line would be skipped on reading, and a line break would split the path in two.
bool fitsOnALine(const std::string& text) {
  return !text.empty() && text.find_first_of("\r\n") == std::string::npos;
}

}  // namespace

std::vector<std::filesystem::path> parseRecentLists(std::string_view text) {
  std::vector<std::filesystem::path> paths;
  size_t begin = 0;
  // The limit counts paths kept, so skipped lines and duplicates don't use it up.
  while (begin < text.size() && static_cast<int>(paths.size()) < kMaxRecentLists) {
    size_t end = text.find('\n', begin);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(begin, end - begin);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Moves on before the continue below; otherwise a skipped line would be read forever.
    begin = end + 1;
    if (line.empty() || line.find('\0') != std::string_view::npos) {
      continue;
    }
    std::filesystem::path path = pathFromUtf8(line);
    // The first of equal paths stays, which is the newest.
    if (std::find(paths.begin(), paths.end(), path) == paths.end()) {
      paths.push_back(std::move(path));
    }
  }
  return paths;
}

// A file that can't be read gives an empty list, just as an empty file does.
std::vector<std::filesystem::path> loadRecentLists(const std::filesystem::path& file) {
  const std::optional<std::vector<uint8_t>> bytes = readFileBytes(file, kMaxRecentListsBytes);
  if (!bytes) {
    return {};
  }
  return parseRecentLists(
      std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

std::string formatRecentLists(const std::vector<std::filesystem::path>& paths) {
  std::string text;
  for (const std::filesystem::path& path : paths) {
    const std::string line = utf8FromPath(path);
    if (fitsOnALine(line) && line.find('\0') == std::string::npos) {
      text += line;
      text += '\n';
    }
  }
  return text;
}

void rememberRecentList(std::vector<std::filesystem::path>& paths,
                        const std::filesystem::path& path) {
  if (!fitsOnALine(utf8FromPath(path))) {
    return;
  }
  // Erasing first makes a known path move instead of appearing twice: remembering C in A, B, C
  // gives C, A, B.
  std::erase(paths, path);
  paths.insert(paths.begin(), path);
  if (static_cast<int>(paths.size()) > kMaxRecentLists) {
    paths.resize(static_cast<size_t>(kMaxRecentLists));
  }
}

bool saveRecentLists(const std::filesystem::path& file,
                     const std::vector<std::filesystem::path>& paths) {
  const std::string text = formatRecentLists(paths);
  // Names of the operator's files are the operator's own: readable by the owner alone.
  return writeFileAtomically(file, std::vector<uint8_t>(text.begin(), text.end()), nullptr,
                             {.ownerOnly = true});
}

}  // namespace vamo
