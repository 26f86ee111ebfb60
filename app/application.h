// The application object: the title from the program file's name, Qt's own
// texts (buttons of the boxes, edit menus) in Japanese, the window's font for
// everything, tooltips that read well in any style, and a last guard so that
// no failure leaves the event loop.
#pragma once

#include <QApplication>
#include <QTranslator>

namespace hlc {

class Application : public QApplication {
 public:
  Application(int& argc, char** argv);

  /// Shows in the error box what a handler let through instead of ending
  /// the program; the handlers catch their own failures before this.
  /// Also gives every tooltip, as it is polished, text that reads on it.
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  QTranslator qtTexts_;
};

}  // namespace hlc
