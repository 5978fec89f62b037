#pragma once
// Conversions between the texts the worker meets: UTF-8 strings that may hold invalid
// bytes (Linux file names are bytes), code points from the engine, and the UTF-16 the
// engine's search wants.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pagix::pdf {

// Decodes UTF-8; every maximal invalid subsequence becomes one U+FFFD. Never fails.
std::u32string decode_utf8_lossy(std::string_view text);

// The code point that starts at byte `pos` (< text.size()) and in `length` the bytes it
// takes; a maximal invalid subsequence is one U+FFFD, as above.
char32_t decode_utf8_at(std::string_view text, std::size_t pos, std::size_t& length);

// UTF-8 of one Unicode scalar value (the caller has checked it is one).
std::string encode_utf8(char32_t code_point);

std::string encode_utf8(std::u32string_view text);

// An operating-system string (bytes) as valid UTF-8, invalid sequences as U+FFFD.
std::string lossy_utf8_to_string(std::string_view name);

// UTF-16 code units ended by a 0 unit.
std::u16string to_utf16_nul_terminated(std::u32string_view text);

// The Unicode White_Space property.
bool is_unicode_white_space(char32_t c);

}  // namespace pagix::pdf
