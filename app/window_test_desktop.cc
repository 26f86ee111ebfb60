// The window tests run on one desktop-sized screen, which holds the window.
#include "app/offscreen_screen.h"
#include "app/window_tests.h"

namespace hlc::testing {

void UseTestScreens(const QTemporaryDir& folder) { UseDesktopSizedOffscreenScreen(folder); }

}  // namespace hlc::testing
