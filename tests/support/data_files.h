#pragma once
// Small data files made in the test: a program library, a protocol file, language files and the
// language list, written into a fresh folder that disappears with the test.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/u16.h"  // the texts of a LanguageSpec are often made with fromAscii
#include "support/bytes_builder.h"

namespace vamo::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
void writeText(const std::filesystem::path& path, const std::string& text);

// A library of programs of the given seconds, one distinct step each.
std::vector<uint8_t> libraryBytes(const std::vector<int32_t>& seconds);

// A protocol: its variants, each a list of program numbers and its electrodes A, B, C.
struct VariantSpec {
  std::vector<int32_t> programs;
  int32_t inputA = 1, inputB = 2, outputC = 3;
};
using ProtocolSpec = std::vector<VariantSpec>;

std::vector<uint8_t> protocolBytes(const std::vector<ProtocolSpec>& protocols,
                                   const char* magic = "QVA", uint8_t version = 2);

// The sections of a language file; main holds the 37 main-window lines (missing ones are made
// up from the prefix), names the section T lines ("12 Name").
struct LanguageSpec {
  std::u16string prefix = u"Eng";
  std::vector<std::u16string> dialog;
  std::vector<std::u16string> messages{u"Failure", u"m1", u"m2", u"Wrong protocol header"};
  std::vector<std::u16string> listTexts{u"--- end ---", u"Pause ", u"l2", u"Wait for key"};
  std::vector<std::u16string> variants{u"Variant one", u"Variant two", u"Variant three"};
  std::vector<std::u16string> protocols;
  std::vector<std::u16string> electrodes{u"Hands", u"Feet", u"Neck"};
  std::vector<std::u16string> names;
};

std::vector<uint8_t> languageBytes(const LanguageSpec& spec);

}  // namespace vamo::test
