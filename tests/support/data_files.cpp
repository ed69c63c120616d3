/*
 * Builds small binary and text file images in memory and puts them on disk. The image functions
 * only return bytes, so a test can parse them directly or pass them to writeFile. Both writers
 * open in binary mode, which keeps line endings as given, and replace an existing file. TempDir
 * owns the folder such files go into and deletes it with everything inside.
 */
#include "support/data_files.h"

#include <fstream>
#include <random>

namespace vamo::test {

TempDir::TempDir() {
  std::random_device rd;
  path_ = std::filesystem::temp_directory_path() /
          ("vamo-test-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  // The error_code overload reports a failed removal without throwing, which a destructor must not
  // do.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void writeText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::vector<uint8_t> libraryBytes(const std::vector<int32_t>& seconds) {
  Bytes b;
  b.zeros(6).u16(static_cast<uint16_t>(seconds.size())).zeros(8);
  // A step record below takes 2 + 10 + 4 + 4 = 20 bytes, so 20 * i is the offset of record i from
  // the first: program 3 (i = 2) gets 40.
  for (size_t i = 0; i < seconds.size(); ++i) b.i32(static_cast<int32_t>(20 * i)).i32(seconds[i]);
  for (size_t i = 0; i < seconds.size(); ++i) {
    b.u16(static_cast<uint16_t>(seconds[i])).zeros(10).i32(static_cast<int32_t>(1000 + i)).i32(0);
  }
  return b.data;
}

std::vector<uint8_t> protocolBytes(const std::vector<ProtocolSpec>& protocols, const char* magic,
                                   uint8_t version) {
  Bytes b;
  b.text(std::string(magic, 3)).u8(version).u16(0).u16(static_cast<uint16_t>(protocols.size()));
  b.zeros(56);
  for (const ProtocolSpec& p : protocols) {
    // Every protocol fills 10 variant slots of 24 programs, zero where the spec has none: 960
    // bytes of programs, then 160 of electrodes. Variants past 10 and programs past 24 are
    // dropped.
    for (size_t v = 0; v < 10; ++v) {
      for (size_t k = 0; k < 24; ++k) {
        b.i32(v < p.size() && k < p[v].programs.size() ? p[v].programs[k] : 0);
      }
    }
    for (size_t v = 0; v < 10; ++v) {
      if (v < p.size()) {
        b.i32(0).i32(p[v].inputA).i32(p[v].inputB).i32(p[v].outputC);
      } else {
        b.zeros(16);
      }
    }
  }
  return b.data;
}

std::vector<uint8_t> languageBytes(const LanguageSpec& spec) {
  std::u16string units = u"\xFEFF";
  auto line = [&](const std::u16string& l) { units += l + u"\r\n"; };
  auto section = [&](const char16_t* header, const std::vector<std::u16string>& lines) {
    line(header);
    for (const auto& l : lines) line(l);
  };
  line(u"#C");
  for (int i = 1; i <= 37; ++i) line(spec.prefix + u" " + fromAscii(std::to_string(i)));
  for (const auto& l : spec.dialog) line(l);
  section(u"#M", spec.messages);
  section(u"#L", spec.listTexts);
  section(u"#S", spec.variants);
  section(u"#P", spec.protocols);
  section(u"#E", spec.electrodes);
  section(u"#T", spec.names);
  return utf16Bytes(units);
}

}  // namespace vamo::test
