// For programs that drive the window without a display (the window tests,
// the window benchmark): the offscreen platform's own screen is smaller than
// the window, so give it a desktop-sized one, on which maximizing makes the
// window larger. Call before the application object exists.
#pragma once

#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <string>

namespace hlc {

/// Writes the screen's description into `folder`, which must outlive the
/// application object. Does nothing unless the platform is "offscreen".
inline void UseDesktopSizedOffscreenScreen(const QTemporaryDir& folder) {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (!platform || std::string(platform) != "offscreen" || !folder.isValid()) return;
  const std::string config = folder.filePath("screens.json").toStdString();
  std::ofstream(config) << R"({"screens": [{"name": "desktop", "x": 0, "y": 0,
      "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
  setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
}

}  // namespace hlc
