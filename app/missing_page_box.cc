/*
 * Puts the missing-page notice on screen: ShowMissingPage leaves the page name unused and returns
 * only once its box is closed.
 */
#include "app/missing_page_box.h"

#include <QMessageBox>

#include "app/beep.h"
#include "app/qt_text.h"

namespace hlc {

void MissingPageBox::Beep() { SystemBeep(); }

void MissingPageBox::ShowMissingPage(const Text&, const Text& message) {
  QMessageBox box(QMessageBox::Critical, QStringLiteral("エラー"), ShownQString(message),
                  QMessageBox::Yes, owner_);
  box.exec();
}

}  // namespace hlc
