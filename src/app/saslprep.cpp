#include "app/saslprep.h"

#include <QByteArray>
#include <algorithm>
#include <iterator>

namespace pagix {
namespace {

struct Range {
  char32_t first;
  char32_t last;
};

template <std::size_t N>
bool in(const Range (&table)[N], char32_t c) {
  return std::any_of(std::begin(table), std::end(table), [c](const Range& r) { return c >= r.first && c <= r.last; });
}

// Commonly mapped to nothing (stringprep B.1).
constexpr Range kMappedToNothing[] = {
    {0x00AD, 0x00AD}, {0x034F, 0x034F}, {0x1806, 0x1806}, {0x180B, 0x180D}, {0x200B, 0x200D},
    {0x2060, 0x2060}, {0xFE00, 0xFE0F}, {0xFEFF, 0xFEFF},
};

// Non-ASCII spaces (stringprep C.1.2).
constexpr Range kNonAsciiSpace[] = {
    {0x00A0, 0x00A0}, {0x1680, 0x1680}, {0x2000, 0x200B}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000},
};

// Prohibited output (RFC 4013 2.3): stringprep C.1.2, C.2.1, C.2.2, C.3, C.4, C.5, C.6, C.7,
// C.8 and C.9. Non-characters at the end of every plane are checked apart.
constexpr Range kProhibited[] = {
    // C.1.2 non-ASCII space
    {0x00A0, 0x00A0}, {0x1680, 0x1680}, {0x2000, 0x200B}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000},
    // C.2.1 ASCII control
    {0x0000, 0x001F}, {0x007F, 0x007F},
    // C.2.2 non-ASCII control
    {0x0080, 0x009F}, {0x06DD, 0x06DD}, {0x070F, 0x070F}, {0x180E, 0x180E}, {0x200C, 0x200D},
    {0x2028, 0x2029}, {0x2060, 0x2063}, {0x206A, 0x206F}, {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFC},
    {0x1D173, 0x1D17A},
    // C.3 private use
    {0xE000, 0xF8FF}, {0xF0000, 0xFFFFD}, {0x100000, 0x10FFFD},
    // C.4 non-character code points (with the plane ends below)
    {0xFDD0, 0xFDEF},
    // C.5 surrogate codes
    {0xD800, 0xDFFF},
    // C.6 inappropriate for plain text
    {0xFFF9, 0xFFFD},
    // C.7 inappropriate for canonical representation
    {0x2FF0, 0x2FFB},
    // C.8 change display properties or deprecated
    {0x0340, 0x0341}, {0x200E, 0x200F}, {0x202A, 0x202E}, {0x206A, 0x206F},
    // C.9 tagging characters
    {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
};

bool prohibited(char32_t c) { return (c & 0xFFFE) == 0xFFFE || in(kProhibited, c); }

bool randAL(char32_t c) {
  const QChar::Direction d = QChar::direction(c);
  return d == QChar::DirR || d == QChar::DirAL;
}

bool leftToRight(char32_t c) { return QChar::direction(c) == QChar::DirL; }

// Calls f with each code point of the text, read in place: no copy of the text is made. An
// unpaired surrogate is passed on as U+FFFD.
template <typename F>
void for_each_code_point(const QString& text, F&& f) {
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar unit = text.at(i);
    if (unit.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
      f(QChar::surrogateToUcs4(unit, text.at(i + 1)));
      ++i;
    } else {
      f(unit.isSurrogate() ? char32_t{0xFFFD} : char32_t{unit.unicode()});
    }
  }
}

void append_code_point(QString& out, char32_t c) {
  if (QChar::requiresSurrogates(c)) {
    out.append(QChar(QChar::highSurrogate(c)));
    out.append(QChar(QChar::lowSurrogate(c)));
  } else {
    out.append(QChar(static_cast<char16_t>(c)));
  }
}

}  // namespace

std::optional<QString> saslprep(const QString& text) {
  // Wiped here: the mapped text (its buffer is reserved at the typed text's length, which the
  // mapping never exceeds, so it is never moved and leaves no copy behind) and the prepared form
  // when it is refused. The prepared form given back is the caller's to wipe, as is the typed
  // text. Not wiped: the buffers that QString::normalized() works in and frees inside Qt, which
  // this code cannot reach; they hold the mapped text on its way to its normalised form.
  QString mapped;
  mapped.reserve(text.size());
  for_each_code_point(text, [&mapped](char32_t c) {
    if (in(kMappedToNothing, c)) return;
    append_code_point(mapped, in(kNonAsciiSpace, c) ? U' ' : c);
  });
  QString prepared = mapped.normalized(QString::NormalizationForm_KC, QChar::Unicode_3_2);
  mapped.fill(QChar(0));

  bool any_prohibited = false;
  bool any_randal = false;
  bool any_l = false;
  char32_t first = 0;
  char32_t last = 0;
  bool seen = false;
  for_each_code_point(prepared, [&](char32_t c) {
    any_prohibited = any_prohibited || prohibited(c);
    any_randal = any_randal || randAL(c);
    any_l = any_l || leftToRight(c);
    if (!seen) first = c;
    seen = true;
    last = c;
  });
  // Bidirectional rule (RFC 3454 section 6): right-to-left text holds no left-to-right
  // character and begins and ends with a right-to-left one.
  if (any_prohibited || (any_randal && (any_l || !randAL(first) || !randAL(last)))) {
    prepared.fill(QChar(0));
    return std::nullopt;
  }
  return prepared;
}

std::optional<std::string> prepared_password(const QString& typed) {
  std::optional<QString> form = saslprep(typed);
  if (!form) return std::nullopt;
  std::optional<std::string> out;
  if (*form != typed) {
    QByteArray bytes = form->toUtf8();
    out.emplace(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    bytes.fill('\0');
  }
  form->fill(QChar(0));
  return out;
}

}  // namespace pagix
