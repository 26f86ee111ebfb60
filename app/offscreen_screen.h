// For programs that drive the window without a display (the window tests,
// the window benchmark): the offscreen platform's own screen is smaller than
// the window, so give it a desktop-sized one, on which maximizing makes the
// window larger. Create before the application object exists.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <memory>

namespace hlc {

class DesktopSizedOffscreenScreen {
 public:
  /// Does nothing unless the platform is "offscreen". The screen's
  /// description lives in a temporary folder as long as this object.
  DesktopSizedOffscreenScreen() {
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen") return;
    // The platform's options are split at every ":", so the file is handed
    // over relative to the current folder, which takes a folder on the same
    // drive: on Windows the temporary folder may be on another.
    folder_ = std::make_unique<QTemporaryDir>();
    if (folder_->isValid() && RelativePath().contains(QLatin1Char(':'))) {
      folder_ = std::make_unique<QTemporaryDir>(QDir::current().filePath("screens-XXXXXX"));
    }
    if (!folder_->isValid()) return;
    QFile config(folder_->filePath("screens.json"));
    if (!config.open(QIODevice::WriteOnly)) return;
    config.write(R"({"screens": [{"name": "desktop", "x": 0, "y": 0,
        "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(RelativePath()));
  }

 private:
  QString RelativePath() const {
    return QDir::current().relativeFilePath(folder_->filePath("screens.json"));
  }

  std::unique_ptr<QTemporaryDir> folder_;
};

}  // namespace hlc
