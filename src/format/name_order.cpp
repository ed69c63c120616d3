#include "format/name_order.h"

#include <array>

namespace vamo {

namespace {

// Primary weights by class: spaces and punctuation, then digits, then the letters of the
// language's own script, then those of the other script, then everything else.
constexpr uint32_t kPunctuation = 0x100;
constexpr uint32_t kDigits = 0x3000;
constexpr uint32_t kFirstScript = 0x4000;
constexpr uint32_t kSecondScript = 0x5000;
constexpr uint32_t kOther = 0x10000;

constexpr uint32_t kPlain = 1;  // secondary: no accent
constexpr uint32_t kLower = 1;  // tertiary: lower case or no case
constexpr uint32_t kUpper = 2;

// The Latin-1 letters U+00E0 to U+00FF (and U+00C0 to U+00DE, their capitals): the base letter
// and an accent weight. '=' marks the two-letter forms (æ as ae, ß as ss); '.' a character that
// is no letter with a base (÷, þ).
constexpr std::string_view kLatin1Base = "aaaaaa=ceeeeiiiidnooooo.ouuuuy.y";
constexpr std::array<uint8_t, 32> kLatin1Accent = {2, 3, 4,  5, 6, 7,  8, 9, 2, 3, 4,
                                                   6, 2, 3,  4, 6, 10, 5, 2, 3, 4, 5,
                                                   6, 0, 11, 2, 3, 4,  6, 3, 0, 6};
constexpr uint32_t kSharpSAccent = 12;

struct Weight {
  uint32_t primary;
  uint32_t secondary;
  uint32_t tertiary;
};

struct Scripts {
  uint32_t latin;
  uint32_t cyrillic;
};

void addLatin(std::vector<Weight>& out, char base, uint32_t accent, uint32_t letterCase,
              const Scripts& s) {
  out.push_back({s.latin + static_cast<uint32_t>(base - 'a'), accent, letterCase});
}

// The weights of one unit; Russian letters are U+0430 to U+044F in alphabet order, ё aside.
void weigh(char16_t u, const Scripts& s, std::vector<Weight>& out) {
  const uint32_t c = u;
  if (c >= 'a' && c <= 'z') return addLatin(out, static_cast<char>(c), kPlain, kLower, s);
  if (c >= 'A' && c <= 'Z')
    return addLatin(out, static_cast<char>(c - 'A' + 'a'), kPlain, kUpper, s);
  if (c >= '0' && c <= '9') return out.push_back({kDigits + (c - '0'), kPlain, kLower});
  if (c == 0xDF || c == 0x1E9E) {  // ß, ẞ
    const uint32_t letterCase = c == 0xDF ? kLower : kUpper;
    addLatin(out, 's', kSharpSAccent, letterCase, s);
    return addLatin(out, 's', kSharpSAccent, letterCase, s);
  }
  if (c >= 0xC0 && c <= 0xFF && kLatin1Base[c & 0x1F] != '.') {
    const size_t k = c & 0x1F;
    const uint32_t letterCase = c < 0xE0 ? kUpper : kLower;
    if (kLatin1Base[k] == '=') {  // æ
      addLatin(out, 'a', kLatin1Accent[k], letterCase, s);
      return addLatin(out, 'e', kLatin1Accent[k], letterCase, s);
    }
    return addLatin(out, kLatin1Base[k], kLatin1Accent[k], letterCase, s);
  }
  if (c == 0x0451 || c == 0x0401)  // ё, Ё as е
    return out.push_back({s.cyrillic + (0x0435 - 0x0430), 2, c == 0x0451 ? kLower : kUpper});
  if (c >= 0x0430 && c <= 0x044F) return out.push_back({s.cyrillic + (c - 0x0430), kPlain, kLower});
  if (c >= 0x0410 && c <= 0x042F) return out.push_back({s.cyrillic + (c - 0x0410), kPlain, kUpper});
  const bool punctuation = c < 0x80 || (c >= 0xA0 && c <= 0xBF) || c == 0xD7 || c == 0xF7 ||
                           (c >= 0x2000 && c <= 0x206F);
  out.push_back({punctuation ? kPunctuation + c : kOther + c, kPlain, kLower});
}

// Primaries, then secondaries, then tertiaries, each level closed by 0 (below every weight, so
// that a name that is the start of another comes first), then the units themselves.
NameKey keyOf(std::u16string_view name, const Scripts& scripts) {
  std::vector<Weight> weights;
  weights.reserve(name.size() + 2);
  for (char16_t u : name) weigh(u, scripts, weights);
  NameKey key;
  key.reserve(3 * weights.size() + name.size() + 3);
  for (const Weight& w : weights) key.push_back(w.primary);
  key.push_back(0);
  for (const Weight& w : weights) key.push_back(w.secondary);
  key.push_back(0);
  for (const Weight& w : weights) key.push_back(w.tertiary);
  key.push_back(0);
  for (char16_t u : name) key.push_back(u);
  return key;
}

constexpr Scripts kLatinFirst{kFirstScript, kSecondScript};
constexpr Scripts kCyrillicFirst{kSecondScript, kFirstScript};

}  // namespace

NameKey englishNameKey(std::u16string_view name) {
  return keyOf(name, kLatinFirst);
}

NameKey germanNameKey(std::u16string_view name) {
  // The Latin table already folds the umlauts into their base letters and ß into ss, with the
  // accent deciding only between names that are otherwise equal ("Masse" before "Maße").
  return keyOf(name, kLatinFirst);
}

NameKey russianNameKey(std::u16string_view name) {
  return keyOf(name, kCyrillicFirst);
}

NameKeyFunction nameKeyFunction(std::string_view code) {
  if (code == "Eng") return englishNameKey;
  if (code == "Deu") return germanNameKey;
  if (code == "Rus") return russianNameKey;
  return nullptr;
}

std::string_view orderLanguageName(std::string_view code) {
  if (code == "Eng") return "English";
  if (code == "Deu") return "German";
  if (code == "Rus") return "Russian";
  return {};
}

}  // namespace vamo
