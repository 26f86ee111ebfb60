// The window tests run on one desktop-sized screen, which holds the window.
#include "app/offscreen_screen.h"
#include "app/window_tests.h"

namespace hlc::testing {

std::vector<OffscreenScreen> TestScreens() { return {{"desktop", 1920, 1080}}; }

}  // namespace hlc::testing
