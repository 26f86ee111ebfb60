// Icons for the program's 16-colour pictures that stay sharp on scaled
// screens: enlarged pixel by pixel, never smoothed into new colours.
#pragma once

#include <QIcon>
#include <QString>

namespace hlc {

/// The picture at `path` (a resource) as an icon of the picture's own size.
/// On a screen with more device pixels per logical pixel it is enlarged by
/// repeating pixels (nearest neighbour), so at a ratio of 2 each pixel is a
/// 2 x 2 block and at 1.25 or 1.5 the pixels are one or two device pixels
/// wide; made smaller (a 16-pixel task-bar icon) it is smoothed.
QIcon PixelIcon(const QString& path);

}  // namespace hlc
