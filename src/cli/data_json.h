#pragma once
// JSON output of the data tools. Texts are UTF-16 and may hold unpaired surrogates, which
// nlohmann's dump refuses; they travel inside the document as three-byte sequences and
// writeJson escapes them as \uXXXX.
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <string_view>

namespace vamo::cli {

using Json = nlohmann::ordered_json;

// A text as a JSON string value (UTF-8, an unpaired surrogate as its own three-byte sequence).
std::string jsonText(std::u16string_view text);

// Writes the value with two-space indents: an array of numbers, and an object of scalars and
// such arrays, on one line; every other array and object one member a line. Ends with a newline.
void writeJson(std::ostream& out, const Json& value);

}  // namespace vamo::cli
