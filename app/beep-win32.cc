/*
 * Beeps through the Win32 API, which queues the sound and returns without waiting.
 */
#include "app/beep.h"

#include <windows.h>

namespace hlc {

void SystemBeep() { MessageBeep(MB_OK); }

}  // namespace hlc
