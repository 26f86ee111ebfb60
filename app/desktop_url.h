// What a shell verb on a file text means on a desktop without a Windows
// shell: the address to hand to the desktop's default program.
#pragma once

#include <QUrl>

#include "platform/text.h"

namespace hlc {

/// For "OPEN": a text with a URL scheme (http:, https:, ftp:, mailto:,
/// file:) is that URL; any other text is a file, taken relative to
/// `currentDirectory` unless absolute, and its URL holds the file's exact
/// bytes. For "explore": the folder. The text may stand between double
/// quotes. An empty URL when the text names nothing that exists or the verb
/// is unknown. POSIX only: Windows hands the text to its shell as it is.
QUrl DesktopUrlFor(const Text& verb, const Text& file, const Text& currentDirectory);

}  // namespace hlc
