/*
 * Checks SASLprep preparation of passwords against a table of UTF-16 inputs: each case names
 * either the prepared text or none, when a prohibited character or a bidirectional rule rejects
 * the input. The table test turns each input into a QString, calls pagix::saslprep and requires a
 * result exactly when one is expected before comparing it. The second test covers
 * prepared_password, which gives a UTF-8 string only when preparation changes the typed text, and
 * nothing when the text is already prepared or is rejected.
 */
#include <gtest/gtest.h>

#include <QString>
#include <optional>
#include <string>
#include <string_view>

#include "app/saslprep.h"

namespace {

using namespace std::string_view_literals;

struct Case {
  const char* name;
  std::u16string_view typed;
  // Without a value, saslprep must return no result at all.
  std::optional<std::u16string> prepared;  // none: no prepared form
};

// The sv suffix keeps the full length, so the embedded NUL in "a\0b" stays part of the input; the
// surrogate case splits its literal so that b is not read as another hex digit of \xD800.
const Case kCases[] = {
    {"plain ASCII stays", u"pagix-user"sv, u"pagix-user"},
    {"soft hyphen is mapped to nothing", u"I\u00ADX"sv, u"IX"},
    {"variation selector and joiner are mapped to nothing", u"a\uFE0Fb\u200Dc"sv, u"abc"},
    {"no-break space becomes a space", u"a\u00A0b"sv, u"a b"},
    {"ideographic space becomes a space", u"a\u3000b"sv, u"a b"},
    {"NFKC: feminine ordinal", u"\u00AA"sv, u"a"},
    {"NFKC: roman numeral nine", u"\u2168"sv, u"IX"},
    {"NFKC: composes", u"e\u0301"sv, u"\u00E9"},
    {"the test document's password", u"S\u00AASL\u00ADprep"sv, u"SaSLprep"},
    {"Korean stays", u"비밀번호"sv, u"비밀번호"},
    {"a character beyond the BMP stays", u"x\U0001F600y"sv, u"x\U0001F600y"},
    {"NFKC beyond the BMP: mathematical bold A", u"\U0001D400b"sv, u"Ab"},
    {"an unpaired surrogate is prohibited", u"a\xD800" u"b"sv, std::nullopt},
    {"ASCII control is prohibited", u"a\ab"sv, std::nullopt},
    {"NUL is prohibited", u"a\0b"sv, std::nullopt},
    {"private use is prohibited", u"a\uE000"sv, std::nullopt},
    {"non-character is prohibited", u"a\uFFFF"sv, std::nullopt},
    {"left-to-right mark is prohibited", u"a\u200Eb"sv, std::nullopt},
    {"right-to-left text between right-to-left letters", u"\u0627\u0031\u0628"sv, u"\u0627\u0031\u0628"},
    {"right-to-left text that ends in a digit", u"\u0627\u0031"sv, std::nullopt},
    {"right-to-left mixed with left-to-right", u"\u0627a\u0628"sv, std::nullopt},
};

TEST(Saslprep, Table) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The length is passed explicitly so that NUL characters and unpaired surrogates reach
    // saslprep unchanged.
    const QString typed = QString::fromUtf16(c.typed.data(), static_cast<qsizetype>(c.typed.size()));
    const std::optional<QString> prepared = pagix::saslprep(typed);
    // A fatal assertion ends the case before an absent result could be dereferenced.
    ASSERT_EQ(prepared.has_value(), c.prepared.has_value());
    if (prepared) {
      EXPECT_EQ(*prepared, QString::fromStdU16String(*c.prepared));
    }
  }
}

// The second form an open job carries: only when it differs from the typed text.
TEST(Saslprep, SecondFormOnlyWhenItDiffers) {
  EXPECT_EQ(pagix::prepared_password(QStringLiteral("wrong")), std::nullopt);
  EXPECT_EQ(pagix::prepared_password(QStringLiteral("pässwört")), std::nullopt);  // already NFKC
  EXPECT_EQ(pagix::prepared_password(QString::fromUtf16(u"a\ab")), std::nullopt);
  EXPECT_EQ(pagix::prepared_password(QString::fromUtf16(u"S\u00AASL\u00ADprep")), std::string("SaSLprep"));
  // Roman numeral nine folds to "IX" and the no-break space to an ordinary space, so the second
  // form differs and is returned.
  EXPECT_EQ(pagix::prepared_password(QString::fromUtf16(u"\u2168\u00A0x")), std::string("IX x"));
}

}  // namespace
