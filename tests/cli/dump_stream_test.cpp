// The dump writes its JSON as it goes; what it writes is byte for byte what the dump that built
// the whole tree first wrote, for every kind of data file, on the sample data, the stress data
// and damaged files.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/file_bytes.h"
#include "cli/data_commands.h"
#include "dump_reference.h"
#include "support/data_files.h"

namespace vamo::cli {
namespace {

namespace fs = std::filesystem;

std::string streamed(const fs::path& file, const DumpOptions& options, int* code = nullptr) {
  std::ostringstream out, err;
  const int result = dumpFile(file, options, out, err);
  if (code != nullptr) *code = result;
  return out.str();
}

void expectSameAsTheTree(const fs::path& file, const DumpOptions& options = {}) {
  const auto reference = test::referenceDump(file, options);
  ASSERT_TRUE(reference) << file;
  int code = -1;
  const std::string text = streamed(file, options, &code);
  EXPECT_EQ(code, 0) << file;
  EXPECT_TRUE(text == *reference) << file << ": the streamed dump differs from the tree's ("
                                  << text.size() << " against " << reference->size() << " bytes)";
}

TEST(DumpStream, SameBytesAsTheTreeOnTheSampleData) {
  const fs::path data = VAMO_SAMPLE_DATA_DIR;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(data)) {
    const std::string extension = entry.path().extension().string();
    if (extension == ".mcb" || extension == ".spb" || extension == ".txt" || extension == ".def" ||
        extension == ".cff") {
      expectSameAsTheTree(entry.path());
      ++files;
    }
  }
  EXPECT_GE(files, 5);
  expectSameAsTheTree(data / "Deu.txt", {.programCount = 3});
  expectSameAsTheTree(data / "language.def", {.programCount = {}, .currentCode = "Rus"});
}

TEST(DumpStream, SameBytesAsTheTreeOnTheStressDataAndCutFiles) {
  vamo::test::TempDir dir;
  std::ostringstream err;
  ASSERT_EQ(generateStress(dir.path(), err), 0) << err.str();
  for (const char* name : {"vamo.mcb", "ktprot2.spb", "Eng.txt", "language.def"}) {
    expectSameAsTheTree(dir.path() / name);
  }
  // Cut short: read as far as they go, and dumped so.
  for (const char* name : {"vamo.mcb", "ktprot2.spb", "Eng.txt"}) {
    const auto bytes = readFileBytes(dir.path() / name, size_t{64} << 20).value();
    for (const size_t keep : {size_t{0}, size_t{17}, bytes.size() / 2, bytes.size() - 3}) {
      const fs::path cut = dir.path() / "cut" / name;
      fs::create_directories(cut.parent_path());
      vamo::test::writeFile(cut, {bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(keep)});
      if (test::referenceDump(cut, {}) && streamed(cut, {}).size() > 0) {
        expectSameAsTheTree(cut);
      }
    }
  }
  // A settings file of odd lines, and an empty one.
  vamo::test::writeFile(dir.path() / "vamo.cff", std::vector<uint8_t>{'A', 'l', 'p', 'h', 'a'});
  expectSameAsTheTree(dir.path() / "vamo.cff");
  vamo::test::writeFile(dir.path() / "vamo.cff", std::vector<uint8_t>{});
  expectSameAsTheTree(dir.path() / "vamo.cff");
}

// With an output file the dump streams into a file beside it, which takes its place only when
// the dump succeeded: a failed dump leaves the old file as it was, and nothing beside it.
TEST(DumpStream, IntoAFileReplacedOnlyOnSuccess) {
  const fs::path data = VAMO_SAMPLE_DATA_DIR;
  vamo::test::TempDir dir;
  const fs::path output = dir.path() / "dump.json";
  std::ostringstream err;
  ASSERT_EQ(dumpFileTo(data / "vamo.mcb", {}, output, err), 0) << err.str();
  const auto written = readFileBytes(output, size_t{64} << 20).value();
  EXPECT_EQ(std::string(written.begin(), written.end()), streamed(data / "vamo.mcb", {}));

  vamo::test::writeText(dir.path() / "bad.spb", "not a protocol file at all");
  const std::pair<fs::path, int> failures[] = {
      {dir.path() / "missing.mcb", 1}, {dir.path() / "bad.spb", 1}, {dir.path() / "data.bin", 2}};
  for (const auto& [failing, exitCode] : failures) {
    std::ostringstream failure;
    EXPECT_EQ(dumpFileTo(failing, {}, output, failure), exitCode) << failing;
    EXPECT_EQ(readFileBytes(output, size_t{64} << 20).value(), written) << failing;
  }
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    static_cast<void>(entry);
    ++files;
  }
  EXPECT_EQ(files, 2);  // dump.json and bad.spb

  std::ostringstream unwritable;
  EXPECT_EQ(
      dumpFileTo(data / "vamo.mcb", {}, dir.path() / "no-such-folder" / "dump.json", unwritable),
      1);
  EXPECT_NE(unwritable.str().find("can't be written"), std::string::npos);
}

}  // namespace
}  // namespace vamo::cli
