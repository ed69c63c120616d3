#pragma once
// Writes a language text file (UTF-16 LE with a byte-order mark, CR LF lines) from its UTF-8
// source (LF or CR LF lines), and reads such a file back into its source.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/name_order.h"

namespace vamo {

// Encodes the source's lines, each ended by CR LF. The problem ("line 12: ...") when the source
// isn't UTF-8, holds a CR inside a line or U+FFFF (the reader's end of data), or would exceed
// 65535 units.
std::optional<std::string> encodeLanguageSource(std::string_view source,
                                                std::vector<uint8_t>& bytes);
// The same for the text alone: its units without the byte-order mark.
std::optional<std::string> languageSourceText(std::string_view source, std::u16string& text);

// Puts the lines of section T (every line after the first one that begins with "#T") in the
// order of their names' keys; lines whose keys are equal keep their order. A name is taken as the
// program stores it, from the space after the number. The problem ("line 212: ...") when a line
// there is not a program number, a space and a name.
std::optional<std::string> sortProgramNames(std::u16string& text, NameKeyFunction key);

// The units of a text as the file holds them: the byte-order mark, then the text.
std::vector<uint8_t> encodeUtf16File(std::u16string_view text);

// The UTF-8 source of a language file, with LF line ends (and a UTF-8 mark in front when the text
// itself begins with U+FEFF, so that building keeps it). The problem when the file has no
// byte-order mark, an odd length, a CR or LF on its own, an unpaired surrogate or U+FFFF.
std::optional<std::string> decodeLanguageSource(std::span<const uint8_t> bytes,
                                                std::string& source);

}  // namespace vamo
