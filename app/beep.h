// The system's beep for the missing-page notice.
#pragma once

namespace hlc {

/// The default sound (MessageBeep with MB_OK on Windows).
void SystemBeep();

}  // namespace hlc
