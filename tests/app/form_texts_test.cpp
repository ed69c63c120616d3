#include "app/form_texts.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "format/language_texts.h"

namespace vamo {
namespace {

// Every text a form takes is one the language file can hold, so a table entry added for a new
// dialog can't read past the texts; and what check requires is exactly what the forms show.
TEST(FormTexts, EveryTargetIsATextTheLanguageHolds) {
  for (const TextTarget& t : mainWindowTextTargets()) {
    EXPECT_GE(t.number, 0);
    EXPECT_LT(t.number, kMainWindowLines) << t.control;
  }
  for (DialogId dialog : kAllDialogs) {
    for (const TextTarget& t : dialogTextTargets(dialog)) {
      EXPECT_GE(t.number, 0);
      EXPECT_LT(t.number, kDialogTextCount) << t.control;
    }
  }
  for (int n : mainWindowCaptionNumbers()) EXPECT_LT(n, kMainWindowLines);
  for (int n : dialogCaptionNumbers()) EXPECT_LT(n, kDialogTextCount);
}

TEST(FormTexts, CaptionsAreTheShownTextsNotTheHints) {
  // Line 15 (from 1) is the caption of "Add Wait", 16 its hint; 28 and 29 are the tabs.
  const std::vector<int> main = mainWindowCaptionNumbers();
  EXPECT_NE(std::find(main.begin(), main.end(), 14), main.end());
  EXPECT_EQ(std::find(main.begin(), main.end(), 15), main.end());
  EXPECT_NE(std::find(main.begin(), main.end(), 27), main.end());
  EXPECT_NE(std::find(main.begin(), main.end(), 28), main.end());
  const std::vector<int> dialogs = dialogCaptionNumbers();
  EXPECT_TRUE(std::is_sorted(dialogs.begin(), dialogs.end()));
  EXPECT_EQ(std::adjacent_find(dialogs.begin(), dialogs.end()), dialogs.end());
  for (int runControl : {42, 44, 46})  // set by the status dialog, not by the table
    EXPECT_NE(std::find(dialogs.begin(), dialogs.end(), runControl), dialogs.end());
  EXPECT_EQ(std::find(dialogs.begin(), dialogs.end(), 43), dialogs.end());
}

}  // namespace
}  // namespace vamo
