// For programs that drive the window without a display (the window tests,
// the window benchmark): the offscreen platform's own screen is smaller than
// the window, so give it screens of the sizes people have. Create before the
// application object exists; QT_SCALE_FACTOR scales them as on a real display.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <memory>
#include <vector>

namespace hlc {

struct OffscreenScreen {
  const char* name;
  int width;
  int height;
};

class OffscreenScreens {
 public:
  /// The screens stand side by side, the first one primary. Does nothing
  /// unless the platform is "offscreen". Their description lives in a
  /// temporary folder as long as this object.
  explicit OffscreenScreens(const std::vector<OffscreenScreen>& screens) {
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen") return;
    // The platform's options are split at every ":", so the file is handed
    // over relative to the current folder, which takes a folder on the same
    // drive: on Windows the temporary folder may be on another.
    folder_ = std::make_unique<QTemporaryDir>();
    if (folder_->isValid() && RelativePath().contains(QLatin1Char(':'))) {
      folder_ = std::make_unique<QTemporaryDir>(QDir::current().filePath("screens-XXXXXX"));
    }
    if (!folder_->isValid()) return;
    QByteArray description = R"({"screens": [)";
    int x = 0;
    for (const OffscreenScreen& screen : screens) {
      if (x > 0) description += ", ";
      description += QStringLiteral(R"({"name": "%1", "x": %2, "y": 0, "width": %3, )"
                                    R"("height": %4, "logicalDpi": 96, "logicalBaseDpi": 96, )"
                                    R"("dpr": 1})")
                         .arg(QLatin1String(screen.name))
                         .arg(x)
                         .arg(screen.width)
                         .arg(screen.height)
                         .toUtf8();
      x += screen.width;
    }
    description += "]}";
    QFile config(folder_->filePath("screens.json"));
    if (!config.open(QIODevice::WriteOnly) || config.write(description) != description.size()) {
      return;
    }
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(RelativePath()));
  }

 private:
  QString RelativePath() const {
    return QDir::current().relativeFilePath(folder_->filePath("screens.json"));
  }

  std::unique_ptr<QTemporaryDir> folder_;
};

/// One screen of 1920 x 1080, which holds the window and on which
/// maximizing makes it larger.
class DesktopSizedOffscreenScreen : public OffscreenScreens {
 public:
  DesktopSizedOffscreenScreen() : OffscreenScreens({{"desktop", 1920, 1080}}) {}
};

}  // namespace hlc
