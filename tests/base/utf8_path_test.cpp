#include "base/utf8_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/file_bytes.h"
#include "support/data_files.h"

namespace vamo {
namespace {

namespace fs = std::filesystem;

// Latin with accents, Cyrillic, Japanese and a character beyond the BMP (a surrogate pair on
// Windows): none of them fits every ANSI code page.
const std::string kFolder =
    "Donn\xC3\xA9"
    "es \xD0\x94\xD0\xB0\xD0\xBD\xD0\xBD\xD1\x8B\xD0\xB5 "
    "\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF \xF0\x9F\x8E\xB5";

std::vector<uint8_t> bytesOf(std::string_view text) {
  return {text.begin(), text.end()};
}

TEST(Utf8Path, AFolderWithANonAsciiNameIsMadeWrittenReplacedAndListedUnderThatName) {
  test::TempDir temp;
  const fs::path dir = temp.path() / pathFromUtf8(kFolder);
  ASSERT_TRUE(fs::create_directories(dir));
  const fs::path file = dir / "vamo.cff";
  ASSERT_TRUE(writeFileAtomically(file, bytesOf("Num\r\nEng\r\n")));
  ASSERT_TRUE(writeFileAtomically(file, bytesOf("Alpha\r\nRus\r\n")));  // over the old one
  EXPECT_EQ(readFileBytes(file, 100), bytesOf("Alpha\r\nRus\r\n"));

  std::vector<std::string> folders, files;
  for (const fs::directory_entry& e : fs::directory_iterator(temp.path()))
    folders.push_back(utf8FromPath(e.path().filename()));
  for (const fs::directory_entry& e : fs::directory_iterator(dir))
    files.push_back(utf8FromPath(e.path().filename()));
  EXPECT_EQ(folders, std::vector<std::string>{kFolder});
  EXPECT_EQ(files, std::vector<std::string>{"vamo.cff"});  // no temporary file is left
  EXPECT_EQ(utf8FromPath(dir.filename()), kFolder);
}

TEST(Utf8Path, TextThatIsNoUtf8NamesAFileWithoutThrowing) {
  // A settings file may hold any bytes as its language code.
  fs::path path;
  EXPECT_NO_THROW(path = pathFromUtf8("\xE9ng.txt"));
  EXPECT_NO_THROW(utf8FromPath(path));
#ifdef _WIN32
  EXPECT_EQ(path.native(), L"\uFFFDng.txt");
  EXPECT_EQ(pathFromUtf8("D\xC3\xA4"
                         "ten")
                .native(),
            L"D\u00E4ten");
  EXPECT_EQ(utf8FromPath(fs::path(L"\xD800x")), "\xEF\xBF\xBDx");  // an unpaired surrogate
#else
  EXPECT_EQ(path.native(), "\xE9ng.txt");  // names are bytes here
#endif
  EXPECT_FALSE(readFileBytes(path, 10).has_value());
}

}  // namespace
}  // namespace vamo
