#include "app/application.h"

#include <exception>

#include <QLibraryInfo>
#include <QLocale>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

#include "app/application_title.h"
#include "app/colour_contrast.h"
#include "app/error_box.h"
#include "app/qt_text.h"
#include "app/window_font.h"
#include "platform/error.h"

namespace hlc {
namespace {

// Tooltip text in a colour that reads at 4.5:1 or more on the panel that the
// style paints under it. The Windows style paints the panel from the system
// theme, near white, and gives each tooltip the theme's text colour, which
// may be a light grey: the text keeps its colour only where it reads.
void MakeReadable(QWidget* tip) {
  QPalette colours = tip->palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    QStyleOption panel;
    panel.initFrom(tip);
    panel.palette.setCurrentColorGroup(group);
    panel.state.setFlag(QStyle::State_Active, group == QPalette::Active);
    panel.rect = QRect(0, 0, 64, 18);
    const QColor background = PaintedBackground(
        panel.rect.width(), panel.rect.height(), colours.color(group, QPalette::ToolTipBase),
        [&](QPainter& painter) {
          tip->style()->drawPrimitive(QStyle::PE_PanelTipLabel, &panel, &painter, tip);
        });
    // A little above what normal text needs: thin strokes read lighter.
    const QColor text = ReadableOn(colours.color(group, tip->foregroundRole()), background,
                                   kReadableContrast + 0.5);
    colours.setColor(group, tip->foregroundRole(), text);
  }
  tip->setPalette(colours);
}

}  // namespace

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
  RunReportingFailures([&] {
    handled = QApplication::notify(receiver, event);
    // After the style's own polish, which sets the tooltip's colours.
    if (event->type() == QEvent::Polish && receiver->inherits("QTipLabel")) {
      MakeReadable(static_cast<QWidget*>(receiver));
    }
  });
  return handled;
}

}  // namespace hlc
