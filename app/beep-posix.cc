/*
 * Beeps through Qt, which leaves the sound to the platform.
 */
#include "app/beep.h"

#include <QApplication>

namespace hlc {

void SystemBeep() { QApplication::beep(); }

}  // namespace hlc
