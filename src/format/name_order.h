#pragma once
// The alphabetical order of names in the languages of the sample data. The program itself sorts
// nothing (its "Alphabetical" list shows the names in the order of the language file); the data
// tools use this order to check and to sort section T of a language file.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vamo {

// A name's key in one language: compared with <, keys give that language's order. Letters are
// compared first without accents and case, then by accent, then by case (lower before upper),
// and names equal in all of that by their units.
using NameKey = std::vector<uint32_t>;
using NameKeyFunction = NameKey (*)(std::u16string_view name);

// English: a to z; accented letters as their base letter, after it when all else is equal.
NameKey englishNameKey(std::u16string_view name);
// German as dictionaries sort it: ä, ö, ü as a, o, u and ß as ss, each after the plain form when
// all else is equal.
NameKey germanNameKey(std::u16string_view name);
// Russian: the Cyrillic alphabet, ё as е (after it when all else is equal), Latin letters after
// the Cyrillic ones.
NameKey russianNameKey(std::u16string_view name);

// The key function of a language by its three-letter code ("Eng", "Deu", "Rus"); nullptr for a
// language whose order isn't known here.
NameKeyFunction nameKeyFunction(std::string_view code);
// The language's name for messages ("English"); empty when its order isn't known.
std::string_view orderLanguageName(std::string_view code);

}  // namespace vamo
