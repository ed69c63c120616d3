/*
 * Saves control lists as JSON and reads them back, checking the round trip and the refusals.
 * listFileItems reduces the list to pairs of kind and value, which writeListFile stores and
 * readListFile checks against the library. A read gives either items or a problem with a refusal,
 * a detail text and an item number. The items reach the list through replaceByItems, which takes
 * program times from the library, so a caller has to look at the problem first. formatListFile and
 * parseListFile do the same work on text in memory.
 */
#include "compose/list_file.h"

#include <gtest/gtest.h>

#include <string>

#include "compose/control_editor.h"
#include "support/world_fixture.h"

namespace vamo {
namespace {

// Programs 1 to 30; program n runs n minutes.
std::vector<int32_t> minutesPrograms() {
  // Thirty entries make 30 the highest program number a file may name here and 31 the first one
  // refused.
  std::vector<int32_t> seconds;
  for (int n = 1; n <= 30; ++n) seconds.push_back(60 * n);
  return seconds;
}

// The span points into the string and copies nothing. Passing a temporary is fine within one call,
// because it lives to the end of the full expression; a span kept longer would point at freed
// memory.
std::span<const uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The head goes in between version and items and has to bring its own trailing comma. The refusal
// cases use it to add an unknown field or a second version.
std::string listOf(const std::string& items, const std::string& head = "") {
  return "{\"format\": \"vamo control list\", \"version\": 1, " + head + "\"items\": [" + items +
         "]}";
}

class ListFileTest : public ::testing::Test {
 protected:
  ListFileTest() : library(test::libraryOf(minutesPrograms())) {
    texts.listTexts[0] = u"<end>";
    texts.listTexts[1] = u"Pause ";
    texts.listTexts[3] = u"Wait";
    test::nameProgram(texts, 5, u" Five \"quoted\" \u00e4\u0436");
  }

  ProgramLibrary library;
  LanguageTexts texts;
  ControlList list;
  ControlEditor editor{list, library, texts};
  test::TempDir dir;
};

TEST_F(ListFileTest, ARoundTripGivesTheSameListAndTotalAsTheClicks) {
  editor.addProgram(5);
  editor.addPause(1, 30);
  editor.addWait();
  editor.addProgram(30);
  const ControlListView composed = editor.view();
  const ControlList before = list;

  const std::filesystem::path file = dir.path() / "daily.json";
  // An empty result means success, so the assertion is on false. The reader's problem works the
  // same way.
  ASSERT_FALSE(writeListFile(file, listFileItems(list), texts));
  const ListFileRead read = readListFile(file, library);
  ASSERT_FALSE(read.problem) << read.problem->detail;
  EXPECT_EQ(read.items,
            (std::vector<ListFileItem>{
                {kKindProgram, 5}, {kKindPause, 90}, {kKindWait, 0}, {kKindProgram, 30}}));

  // Empties the list first, so that what is compared below can only come from the file.
  editor.newProgram();
  const ControlListView opened = editor.replaceByItems(read.items);
  EXPECT_EQ(opened.lines, composed.lines);
  EXPECT_EQ(opened.total, composed.total);
  EXPECT_EQ(opened.selectedLine, 4);  // the end line, as after a variant's double click
  // Compares whole items, so the seconds looked up again have to match too: 300 for program 5 and
  // 1800 for program 30.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list.items[i], before.items[i]) << i;
}

TEST_F(ListFileTest, TheFileIsReadableAndNamesTheProgramsWithoutTheirLeadingSpace) {
  editor.addProgram(5);
  editor.addProgram(7);  // no name: none written
  const std::string text = formatListFile(listFileItems(list), texts);
  EXPECT_NE(text.find("\"format\": \"vamo control list\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"version\": 1"), std::string::npos);
  EXPECT_NE(text.find("{\"kind\": \"program\", \"number\": 5, \"name\": \"Five \\\"quoted\\\" "
                      "\xc3\xa4\xd0\xb6\"}"),
            std::string::npos)
      << text;
  // The closing brace right after the number shows that the name field is left out, not written
  // empty.
  EXPECT_NE(text.find("{\"kind\": \"program\", \"number\": 7}"), std::string::npos) << text;
  EXPECT_FALSE(parseListFile(bytesOf(text), library).problem);
}

TEST_F(ListFileTest, ProgramTimesComeFromTheLibraryAndTheAddRulesHold) {
  // A list of 20 disables the add buttons as the 20th click does.
  std::string items;
  for (int n = 1; n <= 20; ++n) {
    items += (n > 1 ? "," : "") + std::string("{\"kind\": \"program\", \"number\": ") +
             std::to_string(n) + ", \"name\": \"anything\"}";
  }
  // The names in this text don't match the language texts and are still accepted: a program is
  // found by its number alone.
  const ListFileRead read = parseListFile(bytesOf(listOf(items)), library);
  ASSERT_FALSE(read.problem) << read.problem->detail;
  const ControlListView view = editor.replaceByItems(read.items);
  EXPECT_EQ(list.count, 20);
  // The file holds no time for a program; 1200 seconds is the library's value for program 20.
  EXPECT_EQ(list.items[19].seconds, 20 * 60);
  EXPECT_FALSE(view.addEnabled);
  // Opening a shorter list leaves them disabled, as a variant's double click does.
  EXPECT_FALSE(editor.replaceByItems(std::vector<ListFileItem>{{kKindWait, 0}}).addEnabled);
  EXPECT_TRUE(editor.newProgram().addEnabled);
}

TEST_F(ListFileTest, AnEmptyListAndTheLimitsOfAPauseAreTaken) {
  const ListFileRead empty = parseListFile(bytesOf(listOf("")), library);
  EXPECT_FALSE(empty.problem);
  EXPECT_TRUE(empty.items.empty());
  // 6059 seconds are 100:59, the longest pause taken, and 1 is the shortest. The second pause has
  // its fields swapped, since their order doesn't matter.
  const ListFileRead pauses = parseListFile(
      bytesOf(listOf("{\"kind\": \"pause\", \"seconds\": 1}, {\"seconds\": 6059, \"kind\": "
                     "\"pause\"}")),
      library);
  ASSERT_FALSE(pauses.problem) << pauses.problem->detail;
  EXPECT_EQ(pauses.items, (std::vector<ListFileItem>{{kKindPause, 1}, {kKindPause, 6059}}));
}

TEST_F(ListFileTest, EveryRefusalNamesWhatIsWrongAndChangesNothing) {
  std::string twentyOne;
  for (int n = 1; n <= 21; ++n)
    twentyOne += (n > 1 ? "," : "") + std::string("{\"kind\": \"wait\"}");
  struct Case {
    const char* what;
    std::string text;
    ListRefusal refusal;
    std::string detail;  // a part of it
    // Counted from 1, so 0 says that the problem concerns the file as a whole. With 21 items it is
    // 0 as well, because no single item is to blame.
    int item;
  };
  // Some inputs need their numbers. The head of listOf takes 56 characters, so the cut at 60 ends
  // inside the first item's kind. 9999999999 doesn't fit 32 bits and has to be reported in full,
  // not wrapped into a number the library might have. 6060 is one second above the longest pause.
  // The spaces in the last case wouldn't parse either, so the detail "larger" shows that the size
  // is checked first.
  const Case cases[] = {
      {"empty file", "", ListRefusal::NotAList, "not JSON", 0},
      {"not JSON", "Daily list\n", ListRefusal::NotAList, "not JSON", 0},
      {"cut off", listOf("{\"kind\": \"wait\"}").substr(0, 60), ListRefusal::NotAList, "not JSON",
       0},
      {"bad UTF-8", listOf("{\"kind\": \"program\", \"number\": 1, \"name\": \"\xff\"}"),
       ListRefusal::NotAList, "not JSON", 0},
      {"an array", "[1, 2]", ListRefusal::NotAList, "format", 0},
      {"another format", "{\"format\": \"other\", \"version\": 1, \"items\": []}",
       ListRefusal::NotAList, "format", 0},
      {"no version", "{\"format\": \"vamo control list\", \"items\": []}", ListRefusal::NotAList,
       "version", 0},
      {"version 0", "{\"format\": \"vamo control list\", \"version\": 0, \"items\": []}",
       ListRefusal::NotAList, "version", 0},
      {"version as text", "{\"format\": \"vamo control list\", \"version\": \"1\", \"items\": []}",
       ListRefusal::NotAList, "version", 0},
      {"a later version", "{\"format\": \"vamo control list\", \"version\": 2, \"items\": []}",
       ListRefusal::LaterVersion, "version 2", 0},
      {"no items", "{\"format\": \"vamo control list\", \"version\": 1}", ListRefusal::NotAList,
       "items", 0},
      {"items not a list", listOf("").replace(listOf("").find('['), 2, "{}"), ListRefusal::NotAList,
       "items", 0},
      {"a field of its own", listOf("", "\"author\": \"me\", "), ListRefusal::NotAList,
       "unknown field \"author\"", 0},
      {"a field twice", listOf("", "\"version\": 1, "), ListRefusal::NotAList,
       "\"version\" stands twice", 0},
      {"21 items", listOf(twentyOne), ListRefusal::TooManyItems, "21 items", 0},
      {"an item not an object", listOf("\"P1\""), ListRefusal::NotAList, "item 1", 1},
      {"an item without a kind", listOf("{\"number\": 1}"), ListRefusal::NotAList, "item 1", 1},
      {"an unknown kind", listOf("{\"kind\": \"wait\"}, {\"kind\": \"jump\"}"),
       ListRefusal::NotAList, "item 2: unknown kind \"jump\"", 2},
      {"a field an item doesn't have", listOf("{\"kind\": \"wait\", \"seconds\": 5}"),
       ListRefusal::NotAList, "item 1: unknown field \"seconds\"", 1},
      {"a program without a number", listOf("{\"kind\": \"program\"}"), ListRefusal::NotAList,
       "number", 1},
      {"a program number with a fraction", listOf("{\"kind\": \"program\", \"number\": 1.5}"),
       ListRefusal::NotAList, "number", 1},
      {"a name not a text", listOf("{\"kind\": \"program\", \"number\": 1, \"name\": 7}"),
       ListRefusal::NotAList, "name", 1},
      {"program 0", listOf("{\"kind\": \"program\", \"number\": 0}"), ListRefusal::UnknownProgram,
       "program 0 is not in the library", 1},
      {"program 31", listOf("{\"kind\": \"wait\"}, {\"kind\": \"program\", \"number\": 31}"),
       ListRefusal::UnknownProgram, "item 2: program 31", 2},
      {"a huge program number", listOf("{\"kind\": \"program\", \"number\": 9999999999}"),
       ListRefusal::UnknownProgram, "program 9999999999 is not in the library", 1},
      {"a negative program number", listOf("{\"kind\": \"program\", \"number\": -3}"),
       ListRefusal::UnknownProgram, "program -3", 1},
      {"a pause of 0", listOf("{\"kind\": \"pause\", \"seconds\": 0}"),
       ListRefusal::PauseOutOfRange, "0 seconds", 1},
      {"a pause above 100:59", listOf("{\"kind\": \"pause\", \"seconds\": 6060}"),
       ListRefusal::PauseOutOfRange, "6060 seconds", 1},
      {"a pause without seconds", listOf("{\"kind\": \"pause\"}"), ListRefusal::NotAList, "seconds",
       1},
      {"a pause as text", listOf("{\"kind\": \"pause\", \"seconds\": \"90\"}"),
       ListRefusal::NotAList, "seconds", 1},
      {"too large", std::string(kMaxListFileBytes + 1, ' '), ListRefusal::NotAList, "larger", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Gives each case the same two items to start from, whatever the case before it did.
    editor.newProgram();
    editor.addProgram(2);
    editor.addWait();
    const ControlList before = list;
    const ControlListView shown = editor.view();

    const std::filesystem::path file = dir.path() / "case.json";
    test::writeText(file, c.text);
    const ListFileRead read = readListFile(file, library);
    // Has to be an ASSERT: the lines below read through the optional, which must hold a value.
    ASSERT_TRUE(read.problem);
    EXPECT_EQ(read.problem->refusal, c.refusal);
    EXPECT_NE(read.problem->detail.find(c.detail), std::string::npos) << read.problem->detail;
    EXPECT_EQ(read.problem->item, c.item);
    // No partial result: in the case of program 31 a valid wait stands before the refused item,
    // and it isn't handed out either.
    EXPECT_TRUE(read.items.empty());
    // Nothing of it reaches the list: a caller only replaces the list with a read that passed.
    EXPECT_EQ(list.count, before.count);
    EXPECT_EQ(editor.view().lines, shown.lines);
  }
}

TEST_F(ListFileTest, AFileThatCantBeReadOrWritten) {
  const ListFileRead missing = readListFile(dir.path() / "none.json", library);
  ASSERT_TRUE(missing.problem);
  EXPECT_EQ(missing.problem->refusal, ListRefusal::CannotRead);
  // The path exists but is a directory, and the detail has to say so instead of reporting a
  // missing file.
  const ListFileRead folder = readListFile(dir.path(), library);
  ASSERT_TRUE(folder.problem);
  EXPECT_EQ(folder.problem->refusal, ListRefusal::CannotRead);
  EXPECT_NE(folder.problem->detail.find("folder"), std::string::npos);

  // The parent folder doesn't exist. The writer reports that and doesn't create it.
  const std::optional<ListFileProblem> written =
      writeListFile(dir.path() / "no such folder" / "list.json", {}, texts);
  ASSERT_TRUE(written);
  EXPECT_EQ(written->refusal, ListRefusal::CannotWrite);
}

TEST_F(ListFileTest, ASaveOverAnEarlierFileReplacesItWhole) {
  const std::filesystem::path file = dir.path() / "list.json";
  // Longer than the new text, so a save that overwrote just the beginning would leave x characters
  // behind the JSON and the read below would fail.
  test::writeText(file, std::string(5000, 'x'));
  const std::vector<ListFileItem> items{{kKindWait, 0}};
  ASSERT_FALSE(writeListFile(file, items, texts));
  const ListFileRead read = readListFile(file, library);
  ASSERT_FALSE(read.problem);
  EXPECT_EQ(read.items, items);
  // The fixture makes a new folder for this test, so an extra entry could only come from the save
  // itself.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().filename(), "list.json");  // nothing left beside it
  }
}

}  // namespace
}  // namespace vamo
