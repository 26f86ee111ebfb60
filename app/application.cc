#include "app/application.h"

#include <exception>

#include <QLibraryInfo>
#include <QLocale>

#include "app/application_title.h"
#include "app/error_box.h"
#include "app/qt_text.h"
#include "app/window_font.h"
#include "platform/error.h"

namespace hlc {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(ApplicationTitleFor(applicationFilePath()));
  // Set for the whole application, so that the boxes, the tooltips and the
  // drive list's popup show Japanese in the window's font too, not in Qt's
  // default with Latin fallback glyphs (and box titles measured too short).
  setFont(WindowFont());
  // The program speaks Japanese whatever the user's locale. The Windows
  // package carries Qt's texts beside the program; on Linux they are Qt's.
  const QLocale japanese(QLocale::Japanese, QLocale::Japan);
  for (const QString& folder : {applicationDirPath(),
                                QLibraryInfo::path(QLibraryInfo::TranslationsPath)}) {
    if (qtTexts_.load(japanese, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
      installTranslator(&qtTexts_);
      break;
    }
  }
}

bool Application::notify(QObject* receiver, QEvent* event) {
  bool handled = false;
  RunReportingFailures([&] { handled = QApplication::notify(receiver, event); });
  return handled;
}

}  // namespace hlc
