// Windows' file-name wildcard rules, written out. The POSIX listing has no
// others; the Windows listing matches long names and 8.3 aliases with them
// too, since not every system that runs it searches by these rules.
#pragma once

#include "platform/text.h"

namespace hlc {

/// Whether `name` matches one `pattern`, case-insensitively: "*" any run (but
/// a "*" right before a "." cannot take the name's last dot); "?" one
/// character, or nothing where the name is at a dot or its end; a "." right
/// before "*" or "?", or at the pattern's end, also matches the end of the
/// name. An empty pattern matches nothing.
bool MatchesWildcard(TextView pattern, TextView name);

}  // namespace hlc
