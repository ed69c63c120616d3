/*
 * Parses small language lists and checks what the language box shows and what a selection yields.
 * parseLanguageList marks the current code's entry, languageBoxState turns the list into names,
 * selection and OK state, and languageChoiceAt turns an index back into a code and width.
 */
#include "app/language_choice.h"

#include <gtest/gtest.h>

namespace vamo {
namespace {

// The bracketed 041F becomes one character of the name. An index equal to the number of entries,
// here 2, gives no choice.
TEST(LanguageChoice, PreselectsTheCurrentLanguageAndChoosesTheSelectedEntry) {
  const LanguageList list = parseLanguageList("Eng English 78\nRus [041F]ycc 66\n", "Rus");
  const LanguageBoxState state = languageBoxState(list);
  ASSERT_EQ(state.names.size(), 2u);
  EXPECT_EQ(state.names[1][0], u'\x041F');
  EXPECT_EQ(state.selected, 1);
  EXPECT_TRUE(state.okEnabled);
  EXPECT_EQ(languageChoiceAt(list, 0), (LanguageChoice{"Eng", 78}));
  EXPECT_EQ(languageChoiceAt(list, std::nullopt), std::nullopt);
  EXPECT_EQ(languageChoiceAt(list, 2), std::nullopt);
}

TEST(LanguageChoice, AnEmptyListDisablesOk) {
  const LanguageBoxState state = languageBoxState(parseLanguageList("", "Eng"));
  EXPECT_TRUE(state.names.empty());
  EXPECT_FALSE(state.selected.has_value());
  EXPECT_FALSE(state.okEnabled);
}

TEST(LanguageChoice, NoEntryOfTheCurrentCodeSelectsNothing) {
  const LanguageBoxState state = languageBoxState(parseLanguageList("Eng English 78\n", "Deu"));
  EXPECT_FALSE(state.selected.has_value());
  EXPECT_TRUE(state.okEnabled);
}

}  // namespace
}  // namespace vamo
