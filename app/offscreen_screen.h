// For programs that drive the window without a display (the window tests,
// the window benchmark): the offscreen platform's own screen is smaller than
// the window, so give it screens of the sizes people have. Call before the
// application object exists; QT_SCALE_FACTOR scales them as on a real display.
#pragma once

#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <string>

namespace hlc {

struct OffscreenScreen {
  const char* name;
  int width;
  int height;
};

/// Writes the screens' description into `folder`, which must outlive the
/// application object; they stand side by side, the first one primary. Does
/// nothing unless the platform is "offscreen".
inline void UseOffscreenScreens(const QTemporaryDir& folder,
                                std::initializer_list<OffscreenScreen> screens) {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (!platform || std::string(platform) != "offscreen" || !folder.isValid()) return;
  const std::string config = folder.filePath("screens.json").toStdString();
  std::ofstream out(config);
  out << R"({"screens": [)";
  int x = 0;
  for (const OffscreenScreen& screen : screens) {
    if (x > 0) out << ", ";
    out << R"({"name": ")" << screen.name << R"(", "x": )" << x << R"(, "y": 0, "width": )"
        << screen.width << R"(, "height": )" << screen.height
        << R"(, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1})";
    x += screen.width;
  }
  out << "]}";
  out.close();
  setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
}

/// One screen of 1920 x 1080, on which maximizing makes the window larger.
inline void UseDesktopSizedOffscreenScreen(const QTemporaryDir& folder) {
  UseOffscreenScreens(folder, {{"desktop", 1920, 1080}});
}

}  // namespace hlc
