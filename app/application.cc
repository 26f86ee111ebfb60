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
  // The program speaks Japanese whatever the user's locale.
  if (qtTexts_.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                    QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    installTranslator(&qtTexts_);
  }
}

bool Application::notify(QObject* receiver, QEvent* event) {
  bool handled = false;
  RunReportingFailures([&] { handled = QApplication::notify(receiver, event); });
  return handled;
}

}  // namespace hlc
