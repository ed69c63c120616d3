/*
 * Builds the data set in memory with fixed arithmetic, so that repeated runs give the same
 * content, then writes it out. The library, the protocols and the language text are made
 * independently and agree through kStressPrograms: the library holds the programs at index 0 to
 * 549, while protocols and section T number them 1 to 550. All five files are encoded before the
 * first is written.
 */
#include "format/stress_data.h"

#include "base/file_bytes.h"
#include "base/u16.h"
#include "base/utf8_path.h"
#include "format/bitmap_writer.h"
#include "format/language_texts.h"
#include "format/language_writer.h"

namespace vamo {

LibrarySource stressLibrarySource() {
  LibrarySource source;
  source.steps.resize(kMaxLibrarySteps);
  uint32_t noise = 12345;
  for (int k = 0; k < kMaxLibrarySteps; ++k) {
    auto& step = source.steps[static_cast<size_t>(k)];
    step.seconds = static_cast<int16_t>(1 + k % 300);
    for (auto& b : step.params) {
      // A linear congruential generator: the unsigned product may wrap at 32 bits. The byte comes
      // from bits 16 to 23, as the lowest bits of such a generator repeat after short periods.
      noise = noise * 1103515245u + 12345u;
      b = static_cast<uint8_t>(noise >> 16);
    }
    // The bits the download packs the frequency codes into stay clear, as in real steps.
    step.params[3] &= 0xF0;
    step.params[4] = 0;
    step.params[5] = 0;
    step.params[6] &= 0x3F;
    step.pad = static_cast<uint8_t>(k);
    step.frequency = 10 + k;  // distinct for every step
    step.span = (k * 37) % 5000;
  }
  source.programs.resize(kStressPrograms);
  int next = 0;
  for (int p = 0; p < kStressPrograms; ++p) {
    auto& program = source.programs[static_cast<size_t>(p)];
    // The remainder goes to the first programs: 28000 steps over 550 programs are 50 each with 500
    // left, so the first 500 get 51 steps and the last 50 get 50.
    const int count =
        kMaxLibrarySteps / kStressPrograms + (p < kMaxLibrarySteps % kStressPrograms ? 1 : 0);
    for (int s = 0; s < count; ++s) {
      program.steps.push_back(next);
      program.seconds += source.steps[static_cast<size_t>(next)].seconds;
      ++next;
    }
  }
  return source;
}

ProtocolSource stressProtocolSource() {
  ProtocolSource source;
  source.protocols.resize(kMaxProtocols);
  for (int p = 0; p < kMaxProtocols; ++p) {
    for (int v = 0; v < kVariantsPerProtocol; ++v) {
      auto& variant = source.protocols[static_cast<size_t>(p)].emplace_back();
      // The numbering runs on from one variant to the next and starts again at 1 after 550.
      for (int i = 0; i < kProgramsPerVariant; ++i) {
        variant.programs.push_back(
            ((p * kVariantsPerProtocol + v) * kProgramsPerVariant + i) % kStressPrograms + 1);
      }
      // Three different numbers from 1 to 30: p = 25, v = 0 gives 26, 6 and 16.
      variant.electrodes = {(p + v) % 30 + 1, (p + v + 10) % 30 + 1, (p + v + 20) % 30 + 1};
    }
  }
  return source;
}

std::u16string stressLanguageText() {
  std::u16string text;
  const auto line = [&](const std::u16string& s) { text += s + u"\r\n"; };
  const auto numbered = [&](const char* what, int count) {
    for (int i = 0; i < count; ++i)
      line(fromAscii(what) + format16(" %d", i) + u" \u0422\u0435\u043A\u0441\u0442");
  };
  line(u"#C stress data set at the limits of the language file");
  numbered("Main window line", kMainWindowLines);
  numbered("Dialog text", kDialogTextCount);
  line(u"#M");
  numbered("Message", kMessageCount);
  line(u"#L");
  numbered("List text", kListTextCount);
  line(u"#S");
  numbered("Variant", kVariantNameCount);
  line(u"#P");
  numbered("Protocol", kProtocolNameCount);
  line(u"#E");
  numbered("Electrode", kElectrodeNameCount);
  line(u"#T");

  // The names share what is left of the 65534 units, one unit more for the first ones.
  const size_t target = kMaxLanguageFileUnits - 1;
  size_t fixed = text.size();
  // What a line costs besides its name: the digits of n, a space and CR LF, so 5 units for n = 42.
  // This must match what the last loop writes, or the total is missed.
  for (int n = 1; n <= kStressPrograms; ++n) fixed += format16("%d", n).size() + 1 + 2;
  const size_t room = target - fixed;
  const size_t base = room / kStressPrograms;
  const size_t extra = room % kStressPrograms;
  static const std::u16string kFiller =
      u"Stress name \u0418\u043C\u044F \u00C4\u00D6\u00DC abcdefghijklmnopqrstuvwxyz ";
  // Each name begins with its number in three digits, so that the file's order is also the
  // alphabetical one.
  for (int n = 1; n <= kStressPrograms; ++n) {
    // The length counts the "001 " prefix, hence k starts at 4; a share below 4 would overshoot
    // the total.
    const size_t length = base + (static_cast<size_t>(n) <= extra ? 1 : 0);
    std::u16string name = format16("%d %03d ", n, n);
    for (size_t k = 4; k < length; ++k)
      name += kFiller[(k + static_cast<size_t>(n)) % kFiller.size()];
    line(name);
  }
  return text;
}

std::optional<std::string> writeStressData(const std::filesystem::path& dir) {
  const std::vector<uint32_t> flag(size_t{38} * 25, 0x808080);
  const std::pair<const char*, std::vector<uint8_t>> files[] = {
      {kLibraryFileName, encodeProgramLibrary(stressLibrarySource())},
      {kProtocolFileName, encodeProtocolFile(stressProtocolSource())},
      {"Eng.txt", encodeUtf16File(stressLanguageText())},
      {"Eng_flag.bmp", encodeBitmap24(38, 25, flag)},
      {"language.def",
       {'E', 'n', 'g', ' ', 'E', 'n', 'g', 'l', 'i', 's', 'h', ' ', '7', '8', '\n'}},
  };
  // Stops at the first failure; files written before it stay in the folder.
  for (const auto& [name, bytes] : files) {
    std::string problem;
    if (!writeFileAtomically(dir / name, bytes, &problem))
      return utf8FromPath(dir / name) + ": " + problem;
  }
  return std::nullopt;
}

}  // namespace vamo
