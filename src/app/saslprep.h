#pragma once

#include <QString>
#include <optional>
#include <string>

namespace pagix {

// SASLprep (RFC 4013, over Unicode 3.2): characters commonly mapped to nothing are
// removed, non-ASCII spaces become U+0020, the result is NFKC-normalised. A prohibited
// character or a breach of the bidirectional rule leaves no prepared form (none).
// Unassigned code points are let through, as for a query.
std::optional<QString> saslprep(const QString& text);

// The second form an open job carries for a typed password: its prepared form in UTF-8,
// or none when there is no prepared form or it equals the typed text (one try is enough).
std::optional<std::string> prepared_password(const QString& typed);

}  // namespace pagix
