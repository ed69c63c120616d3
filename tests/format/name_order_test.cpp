#include "format/name_order.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/u16.h"
#include "format/language_writer.h"

namespace vamo {
namespace {

// Each list is in its language's order, each name strictly before the next.
TEST(NameOrder, EachLanguageSortsAsItsDictionariesDo) {
  const struct {
    const char* code;
    std::vector<const char*> names;
  } cases[] = {
      {"Eng",
       {" abc", " Abc", " Abc def", " Abcdef", " Aether", " \u00C6ther", " café", " cafe2",
        " Day's end", " Days", " Deep focus II", " Deep focus III", " Deep focus IV",
        " Deep focus V", " Naive", " naïve", " Zebra", " Ёлка"}},
      {"Deu",
       {" Abendruhe", " Ährenfeld", " Aktiver Tag", " Masse", " Maße", " Mast", " Muller",
        " Müller", " Mumm", " Straße", " Strasse2", " Übung", " Ufer", " Uhr", " Zelt"}},
      {"Rus",
       {" Ёж", " Ежевика", " Ёлка", " Елочка", " Ель", " Жук", " Иней", " Йод", " Утро", " Юг",
        " Я", " ягода", " Ящик", " Apple"}},
  };
  for (const auto& c : cases) {
    const NameKeyFunction key = nameKeyFunction(c.code);
    ASSERT_NE(key, nullptr) << c.code;
    for (size_t k = 1; k < c.names.size(); ++k) {
      EXPECT_LT(key(fromUtf8(c.names[k - 1])), key(fromUtf8(c.names[k])))
          << c.code << ": " << c.names[k - 1] << " before " << c.names[k];
    }
  }
}

TEST(NameOrder, AccentAndCaseDecideOnlyBetweenOtherwiseEqualNames) {
  // ё is е for the letters, so "Ёлка" comes between "Елка" and "Елочка".
  const NameKeyFunction ru = nameKeyFunction("Rus");
  EXPECT_LT(ru(u" Елка"), ru(u" Ёлка"));
  EXPECT_LT(ru(u" Ёлка"), ru(u" Елочка"));
  // ß is ss: after "Masse", before "Massf".
  const NameKeyFunction de = nameKeyFunction("Deu");
  EXPECT_LT(de(u" Masse"), de(u" Ma\u00DFe"));
  EXPECT_LT(de(u" Ma\u00DFe"), de(u" Massf"));
  EXPECT_LT(de(u" MASSE"), de(u" Ma\u00DFe"));  // the accent decides before the case
  EXPECT_LT(de(u" masse"), de(u" Masse"));
  // A name is never before itself; different units never compare equal.
  EXPECT_FALSE(de(u" Ufer") < de(u" Ufer"));
  EXPECT_NE(de(u" Ufer"), de(u"  Ufer"));
  EXPECT_EQ(nameKeyFunction("Fra"), nullptr);
  EXPECT_EQ(orderLanguageName("Fra"), "");
  EXPECT_EQ(orderLanguageName("Deu"), "German");
}

TEST(NameOrder, SortingSectionTKeepsEverythingElseAndEqualNamesInPlace) {
  std::u16string text;
  ASSERT_EQ(languageSourceText("head\n#C\nÄrger\n#T\n3 Ufer\n1 Übung\n2 Abend\n4 Ufer\n", text),
            std::nullopt);
  ASSERT_EQ(sortProgramNames(text, germanNameKey), std::nullopt);
  EXPECT_EQ(text,
            u"head\r\n#C\r\n\u00C4rger\r\n#T\r\n2 Abend\r\n1 \u00DCbung\r\n3 Ufer\r\n4 Ufer\r\n");

  // Sorting twice changes nothing; a file without section T stays as it is.
  const std::u16string once = text;
  ASSERT_EQ(sortProgramNames(text, germanNameKey), std::nullopt);
  EXPECT_EQ(text, once);
  std::u16string none = u"#C\r\nB\r\nA\r\n";
  ASSERT_EQ(sortProgramNames(none, germanNameKey), std::nullopt);
  EXPECT_EQ(none, u"#C\r\nB\r\nA\r\n");

  // A line that names no program has no place in the order.
  const struct {
    std::u16string text;
    const char* problem;
  } refused[] = {
      {u"#T\r\n1 A\r\nB\r\n", "line 3: must be a program number, a space and the name"},
      {u"#T\r\n1 A\r\n\r\n", "line 3: must be a program number"},
      {u"x\r\n#T\r\n1a B\r\n", "line 3: must be a program number"},
      {u"#T\r\n 1 B\r\n", "line 2: must be a program number"},
  };
  for (const auto& r : refused) {
    std::u16string t = r.text;
    const auto problem = sortProgramNames(t, englishNameKey);
    ASSERT_TRUE(problem.has_value()) << toUtf8(r.text);
    EXPECT_NE(problem->find(r.problem), std::string::npos) << *problem;
    EXPECT_EQ(t, r.text);
  }
}

}  // namespace
}  // namespace vamo
