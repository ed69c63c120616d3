// The language text reader on any bytes: every text stays within its limit and every table
// within its places, applied over the texts of an earlier load; a file that has a UTF-8 source
// writes back to the same bytes.
#include <cstddef>
#include <cstdint>

#include "format/language_texts.h"
#include "format/language_writer.h"
#include "reader_fuzz_check.h"

namespace {

template <size_t N>
void checkTexts(const std::array<std::u16string, N>& texts, size_t limit) {
  for (const auto& text : texts) FUZZ_CHECK(text.size() <= limit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the library size, the rest is the file.
  static constexpr int kCapacities[] = {0, 1, 2, 300, 550, 65535};
  // The remainder by six picks the capacity, so a first byte of 9 gives index 3 and room for 300
  // names. The values run from no names at all to 65535.
  const int capacity = kCapacities[data[0] % std::size(kCapacities)];
  const std::span<const uint8_t> bytes(data + 1, size - 1);

  const vamo::LanguageFile file = vamo::parseLanguageFile(bytes, capacity);
  FUZZ_CHECK(file.dialogTexts.size() <= vamo::kDialogTextCount);
  FUZZ_CHECK(file.messages.size() <= vamo::kMessageCount);
  FUZZ_CHECK(file.programNames.size() <= static_cast<size_t>(capacity));
  for (const auto& line : file.mainWindow) FUZZ_CHECK(line.size() <= vamo::kMaxLineUnits);

  vamo::LanguageTexts texts;
  texts.reserveProgramNames(capacity);
  // Seven units long, which is why the check of the messages below allows at least 7: a message
  // the file does not replace may keep this text.
  texts.messages.fill(u"earlier");
  vamo::applyLanguageFile(texts, file);
  // The second pass applies the file over its own result, so the checks below also cover texts and
  // names that were already loaded.
  vamo::applyLanguageFile(texts, file);
  checkTexts(texts.dialogTexts, vamo::kMaxLineUnits);
  checkTexts(texts.messages, std::max<size_t>(vamo::kMaxMessageUnits, 7));
  checkTexts(texts.listTexts, vamo::kMaxLineUnits);
  checkTexts(texts.variantNames, vamo::kMaxLineUnits);
  checkTexts(texts.protocolNames, vamo::kMaxLineUnits);
  checkTexts(texts.electrodeNames, vamo::kMaxLineUnits);
  FUZZ_CHECK(texts.programNameCount() <= capacity);
  for (const auto& entry : texts.programNames)
    FUZZ_CHECK(entry.name.size() <= vamo::kMaxProgramNameUnits);
  // The index and the table must agree in both directions: -1 stands for a number without a name,
  // and any other value leads to an entry that carries this very number. The range is checked
  // first because the value is then used as an index.
  for (int n = 1; n <= vamo::kMaxProgramNumber; ++n) {
    const int32_t at = texts.nameIndexByNumber[static_cast<size_t>(n - 1)];
    FUZZ_CHECK(at >= -1 && at < texts.programNameCount());
    if (at >= 0) FUZZ_CHECK(texts.programNames[static_cast<size_t>(at)].number == n);
    if (at >= 0) FUZZ_CHECK(texts.indexedName(n) == &texts.programNames[static_cast<size_t>(at)]);
  }

  std::string source;
  // The call returns a problem, so a false result means that source was filled.
  if (!vamo::decodeLanguageSource(bytes, source)) {
    std::vector<uint8_t> rebuilt;
    // Reads a 16-bit unit, low byte first, counted from the end: unitAt(1) is the last one. The
    // caller must make sure of the size first, as the test for 6 bytes below does.
    const auto unitAt = [&](size_t fromEnd) {
      return bytes[bytes.size() - 2 * fromEnd] | bytes[bytes.size() - 2 * fromEnd + 1] << 8;
    };
    const bool ended =
        bytes.size() <= 2 || (bytes.size() >= 6 && unitAt(2) == '\r' && unitAt(1) == '\n');
    // The writer closes an unended last line with CR LF, two units or 4 bytes: 10 bytes without
    // that ending come back as 14.
    const size_t expected = bytes.size() + (ended ? 0 : 4);
    // The added line end can push a file over the writer's limit, so such a file is left out of
    // the comparison.
    if (expected / 2 <= vamo::kMaxLanguageFileUnits) {
      FUZZ_CHECK(!vamo::encodeLanguageSource(source, rebuilt));
      // The size is compared first, so that std::equal cannot run past the end of rebuilt.
      FUZZ_CHECK(rebuilt.size() == expected &&
                 std::equal(bytes.begin(), bytes.end(), rebuilt.begin()));
    }
  }
  return 0;
}
