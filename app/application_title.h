// The application's title, taken from the program file's name as Windows
// programs of this kind take it: it captions the error box.
#pragma once

#include <QString>

namespace hlc {

/// The file name without its folder, cut before its first dot, its first
/// character as it stands and every later one in small letters:
/// "/usr/bin/htmllinkcheck" gives "htmllinkcheck", "HtmlLinkCheck.exe"
/// gives "Htmllinkcheck".
QString ApplicationTitleFor(const QString& programPath);

}  // namespace hlc
