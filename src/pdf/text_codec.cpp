/*
 * Converts between UTF-8 bytes, code points and UTF-16 code units. decode_utf8_at reads one code
 * point, or one U+FFFD for each maximal invalid subsequence, and decode_utf8_lossy walks a whole
 * string with it. encode_utf8 and to_utf16_nul_terminated turn code points back into bytes or
 * 16-bit units.
 */
#include "pdf/text_codec.h"

namespace pagix::pdf {

char32_t decode_utf8_at(std::string_view text, size_t pos, size_t& length) {
  const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
  const size_t n = text.size();
  // pos must be below text.size(), because the byte lambda indexes the view unchecked.
  const unsigned char b = byte(pos);
  if (b < 0x80) {
    length = 1;
    return b;
  }
  size_t count = 0;
  unsigned char second_min = 0x80;
  unsigned char second_max = 0xBF;
  char32_t value = 0;
  // C0 and C1 could only start overlong two-byte forms, and F5 to FF start nothing, so these lead
  // bytes fall to the replacement branch.
  if (b >= 0xC2 && b <= 0xDF) {
    count = 2;
    value = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    count = 3;
    value = b & 0x0F;
    if (b == 0xE0) second_min = 0xA0;  // no overlong forms
    if (b == 0xED) second_max = 0x9F;  // no encoded surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    count = 4;
    value = b & 0x07;
    if (b == 0xF0) second_min = 0x90;
    if (b == 0xF4) second_max = 0x8F;
  } else {
    length = 1;
    return U'\uFFFD';
  }
  size_t j = pos + 1;
  for (size_t k = 1; k < count; ++k, ++j) {
    const unsigned char lo = k == 1 ? second_min : 0x80;
    const unsigned char hi = k == 1 ? second_max : 0xBF;
    // A truncated or out-of-range byte ends the sequence, and the bytes read so far become one
    // U+FFFD. For E2 82 at the end of the text, length is 2. For E0 80, the 80 is below A0, so
    // length is 1 and the 80 is decoded next on its own.
    if (j >= n || byte(j) < lo || byte(j) > hi) {
      length = j - pos;
      return U'\uFFFD';
    }
    value = (value << 6) | (byte(j) & 0x3F);
  }
  length = count;
  return value;
}

std::u32string decode_utf8_lossy(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    // decode_utf8_at always sets length to at least 1, so the walk always advances.
    size_t length = 1;
    out.push_back(decode_utf8_at(text, i, length));
    i += length;
  }
  return out;
}

std::string encode_utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    // For U+00E9, 0xC0 | 3 gives C3 and 0x80 | 0x29 gives A9.
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return out;
}

std::string encode_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) out += encode_utf8(c);
  return out;
}

std::string lossy_utf8_to_string(std::string_view name) { return encode_utf8(decode_utf8_lossy(name)); }

std::u16string to_utf16_nul_terminated(std::u32string_view text) {
  std::u16string out;
  out.reserve(text.size() + 1);
  for (char32_t c : text) {
    if (c >= 0x10000) {
      const char32_t v = c - 0x10000;
      // For U+1F600, v is F600, so D800 + 3D gives D83D and DC00 + 200 gives DE00.
      out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  out.push_back(u'\0');
  return out;
}

bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace pagix::pdf
