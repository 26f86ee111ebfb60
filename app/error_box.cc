/*
 * Turns exceptions thrown by a piece of work into a message, shown in a modal box or passed to the
 * handler that is set.
 */
#include "app/error_box.h"

#include <exception>
#include <new>
#include <utility>

#include <QApplication>
#include <QMessageBox>

#include "app/qt_text.h"
#include "platform/error.h"

namespace hlc {
namespace {

// Built on first use, so a handler can be set even during static initialisation.
ErrorBoxHandler& Handler() {
  static ErrorBoxHandler handler;
  return handler;
}

}  // namespace

void ShowErrorBox(const QString& message) {
  if (Handler()) {
    Handler()(message);
    return;
  }
  QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), message,
                  QMessageBox::Ok, QApplication::activeWindow());
  box.exec();
}

void SetErrorBoxHandler(ErrorBoxHandler handler) { Handler() = std::move(handler); }

void RunReportingFailures(const std::function<void()>& work) {
  try {
    work();
  } catch (const PlatformError& failure) {
    ShowErrorBox(ShownQString(failure.message()));
  } catch (const std::bad_alloc&) {
    // bad_alloc derives from std::exception, so this clause must stand before the general one.
    ShowErrorBox(ToQString(kOutOfMemoryMessage));
  } catch (const std::exception& failure) {
    ShowErrorBox(QString::fromUtf8(failure.what()));
  }
}

}  // namespace hlc
