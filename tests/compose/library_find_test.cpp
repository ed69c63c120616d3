#include "compose/library_find.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/u16.h"
#include "format/language_texts.h"
#include "format/program_library.h"
#include "support/world_fixture.h"

namespace vamo {
namespace {

TEST(FoldForFind, CaseAndMarksOfTheThreeLanguagesFold) {
  struct Case {
    std::u16string text;
    std::u16string folded;
  };
  const Case cases[] = {
      {u"Ährenfeld", u"ahrenfeld"},
      {u"GRÜN über Öl", u"grun uber ol"},
      {u"Straße", u"strasse"},
      {u"Ça été Noël", u"ca ete noel"},
      {u"Æsir Œuvre Þing", u"aesir oeuvre thing"},
      {u"Łódź Šťastný Ğ İ ı ſ", u"lodz stastny g i i s"},
      {u"Ёлка ёж ЕЛЬ", u"елка еж ель"},
      {u"ЩИ Ў Ї Й", u"щи ў ї й"},    // letters of their own keep their identity, in lower case
      {u"e\u0301te\u0301", u"ete"},  // combining marks go
      {u"12 × 3 ÷ 4 [5:00]", u"12 × 3 ÷ 4 [5:00]"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(foldForFind(c.text), c.folded) << toUtf8(c.text);
  }
}

// A small library in the three sample languages' scripts.
class LibraryFindTest : public ::testing::Test {
 protected:
  LibraryFindTest()
      : library(test::libraryOf(std::vector<int32_t>(200, 60))),
        protocols(test::protocolsOf({
            {{{12, 181}, 1, 2, 3}},                                // one variant: "Fußpflege"
            {{{2}, 1, 2, 3}, {{3, 12}, 1, 2, 3}, {{4}, 1, 2, 3}},  // "Ёлочный сбор", three variants
        })) {
    test::nameProgram(texts, 12, u" Grüne Wiese");
    test::nameProgram(texts, 120, u" Blütenmeer");
    test::nameProgram(texts, 181, u" Ährenfeld I");
    test::nameProgram(texts, 2, u" Café résumé");
    test::nameProgram(texts, 3, u" Ёжик в тумане");
    test::nameProgram(texts, 4, u" Green meadow 12");
    texts.protocolNames[0] = u"Fußpflege";
    texts.protocolNames[1] = u"Ёлочный сбор";
    texts.variantNames[0] = u"Morgen";
    texts.variantNames[1] = u"Abend";
    texts.variantNames[2] = u"Nacht";
  }

  std::vector<int32_t> programsFound(std::u16string_view text) const {
    std::vector<int32_t> numbers;
    for (const FoundProgram& p : findInLibrary(library, protocols, texts, text).programs) {
      numbers.push_back(p.number);
    }
    return numbers;
  }
  std::vector<std::pair<int, int>> variantsFound(std::u16string_view text) const {
    std::vector<std::pair<int, int>> found;
    for (const FoundVariant& v : findInLibrary(library, protocols, texts, text).variants) {
      found.emplace_back(v.protocol, v.variant);
    }
    return found;
  }

  ProgramLibrary library;
  ProtocolTable protocols;
  LanguageTexts texts;
};

TEST_F(LibraryFindTest, NumbersWordsAccentsAndSeveralWords) {
  using V = std::vector<std::pair<int, int>>;
  struct Case {
    std::u16string text;
    std::vector<int32_t> programs;
    V variants;
  };
  const Case cases[] = {
      {u"12", {4, 12}, {}},  // the number itself, and "12" inside a name (not 120)
      {u"012", {12}, {}},    // a number with zeros in front: program 12 only
      {u"181", {181}, {}},
      {u"ahrenfeld", {181}, {}},    // "Ä" is found by "a"
      {u"ÄHRENFELD i", {181}, {}},  // either case, and a second word
      {u"gru", {12}, {}},           // "ü" found by "u", a word's start inside the name
      {u"wiese grune", {12}, {}},   // words in any order, all of them
      {u"wiese blute", {}, {}},     // no name holds both
      {u"cafe resume", {2}, {}},    // "é" found by "e"
      {u"ежик", {3}, {}},           // Cyrillic "е" finds "Ё"
      {u"ЁЖИК туман", {3}, {}},
      {u"елочный", {}, V{{1, 0}, {1, 1}, {1, 2}}},  // the protocol's name: all its variants
      {u"сбор abend", {}, V{{1, 1}}},               // protocol and variant name together
      {u"fusspflege", {}, V{{0, 0}}},               // "ß" folds to "ss"
      {u"morgen", {}, V{{1, 0}}},  // a protocol of one variant shows no variant name
      {u"nothing here", {}, {}},
      {u"", {2, 3, 4, 12, 120, 181}, V{{0, 0}, {1, 0}, {1, 1}, {1, 2}}},  // no find: all
      {u"   ", {2, 3, 4, 12, 120, 181}, V{{0, 0}, {1, 0}, {1, 1}, {1, 2}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(programsFound(c.text), c.programs) << toUtf8(c.text);
    EXPECT_EQ(variantsFound(c.text), c.variants) << toUtf8(c.text);
  }
}

TEST_F(LibraryFindTest, ViewsMatchesFollowTheTreeAndTheNameEntries) {
  const LibraryFinder finder(library, protocols, texts);
  const FindMatches none = finder.find(u"");
  EXPECT_FALSE(none.active);
  EXPECT_TRUE(none.node(0) && none.program(12) && none.entry(0));

  // The tree: (0,0), then the branch (1,-1) and its three children.
  const FindMatches abend = finder.find(u"abend");
  ASSERT_EQ(abend.nodes.size(), 5u);
  EXPECT_EQ(abend.nodes, (std::vector<char>{0, 1, 0, 1, 0}));
  // Each name entry by its place in the stored order, each number by its indexed name.
  const FindMatches green = finder.find(u"GREEN");
  EXPECT_TRUE(green.program(4));
  EXPECT_FALSE(green.program(12));
  EXPECT_FALSE(green.program(999));
  EXPECT_FALSE(green.program(-1));
  EXPECT_EQ(green.programEntries, (std::vector<char>{0, 0, 0, 0, 0, 1}));
}

TEST_F(LibraryFindTest, VariantsCarryTheirNamesProgramsAndTime) {
  const FindResult found = findInLibrary(library, protocols, texts, u"abend");
  ASSERT_EQ(found.variants.size(), 1u);
  const FoundVariant& v = found.variants.front();
  EXPECT_EQ(v.protocolName, u"Ёлочный сбор");
  EXPECT_EQ(v.variantName, u"Abend");
  EXPECT_EQ(v.programs, (std::vector<int32_t>{3, 12}));
  EXPECT_EQ(v.seconds, 120);
  const FindResult one = findInLibrary(library, protocols, texts, u"181");
  ASSERT_EQ(one.programs.size(), 1u);
  EXPECT_EQ(one.programs.front().name, u" Ährenfeld I");
  EXPECT_EQ(one.programs.front().seconds, 60);
}

}  // namespace
}  // namespace vamo
