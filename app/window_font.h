// The program's one font: the window's, and through the application object
// every box, tooltip and popup's too.
#pragma once

#include <QFont>
#include <QStringList>

namespace hlc {

/// The Japanese P Gothic families, first choice first, 12 pixels high.
QFont WindowFont();

}  // namespace hlc
