#pragma once
// Writes a language text file (UTF-16 LE with a byte-order mark, CR LF lines) from its UTF-8
// source (LF or CR LF lines), and reads such a file back into its source.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vamo {

// Encodes the source's lines, each ended by CR LF. The problem ("line 12: ...") when the source
// isn't UTF-8, holds a CR inside a line or U+FFFF (the reader's end of data), or would exceed
// 65535 units.
std::optional<std::string> encodeLanguageSource(std::string_view source,
                                                std::vector<uint8_t>& bytes);

// The units of a text as the file holds them: the byte-order mark, then the text.
std::vector<uint8_t> encodeUtf16File(std::u16string_view text);

// The UTF-8 source of a language file, with LF line ends (and a UTF-8 mark in front when the text
// itself begins with U+FEFF, so that building keeps it). The problem when the file has no
// byte-order mark, an odd length, a CR or LF on its own, an unpaired surrogate or U+FFFF.
std::optional<std::string> decodeLanguageSource(std::span<const uint8_t> bytes,
                                                std::string& source);

}  // namespace vamo
