/*
 * Fills a directory with a matching set of data files, using the image builders of data_files. The
 * program numbers in the protocols all lie within the 12 programs of the library, and each
 * language names both protocols. The directory must already exist, because the file writers do not
 * create it.
 */
#include "support/sample_world.h"

#include <cstdint>
#include <vector>

#include "support/data_files.h"

namespace vamo::test {

void writeSampleWorld(const std::filesystem::path& dir, bool flags) {
  std::vector<int32_t> seconds;
  // Program n runs 60 * n seconds, so program 7 lasts 420 and a program can be recognised by its
  // length.
  for (int n = 1; n <= 12; ++n) seconds.push_back(60 * n);
  writeFile(dir / "vamo.mcb", libraryBytes(seconds));
  writeFile(dir / "ktprot2.spb",
            protocolBytes({{{{7, 3}, 1, 2, 3}},
                           {{{1, 2}, 4, 5, 6}, {{2, 12, 5}, 7, 8, 9}, {{3}, 10, 11, 12}}}));
  LanguageSpec eng;
  eng.protocols = {u"Single", u"Triple"};
  eng.names = {u"7 Seven", u"3 Three", u"1 One", u"2 Two", u"5 Five", u"12 Twelve"};
  eng.dialog = {u"", u"", u"Download"};
  writeFile(dir / "Eng.txt", languageBytes(eng));
  LanguageSpec deu;
  deu.prefix = u"Deu";
  deu.listTexts = {u"--- Ende ---", u"Pause ", u"l2", u"Warten"};
  deu.variants = {u"Erste", u"Zweite", u"Dritte"};
  deu.protocols = {u"Einzeln", u"Dreifach"};
  // Programs 2, 5 and 12 have English names only, though the second protocol uses them.
  deu.names = {u"7 Sieben", u"3 Drei", u"1 Eins"};
  deu.dialog = {u"", u"", u"Herunterladen"};
  writeFile(dir / "Deu.txt", languageBytes(deu));
  writeText(dir / "language.def", "Eng English 78\r\nDeu Deutsch 60\r\nFra Fran[00E7]ais 70\r\n");
  if (flags) {
    // Stand-ins: the window tests write real pictures over these.
    writeText(dir / "Eng_flag.bmp", "BM");
    writeText(dir / "Deu_flag.bmp", "BM");
  }
}

}  // namespace vamo::test
