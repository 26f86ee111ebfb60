// Host names in other scripts (Japanese ones, say) as DNS and a server's
// Host header take them: punycode, by the IDNA rules of the system's
// library (ICU on Linux, IdnToAscii on Windows), never by a locale.
#pragma once

#include <string>

namespace hlc::external {

/// `host` (UTF-8) in ASCII; an ASCII name comes back as it is, and one that
/// cannot be converted comes back empty.
std::string AsciiHostName(const std::string& host);

}  // namespace hlc::external
