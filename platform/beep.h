// The system's beep, rung before the missing-page message.
#pragma once

namespace hlc {

/// The user's default sound (MessageBeep(MB_OK) on Windows).
void SystemBeep();

}  // namespace hlc
