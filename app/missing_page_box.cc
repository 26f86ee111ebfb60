#include "app/missing_page_box.h"

#include <QApplication>
#include <QMessageBox>

#include "app/qt_text.h"

namespace hlc {

void MissingPageBox::Beep() { QApplication::beep(); }

void MissingPageBox::ShowMissingPage(const Text&, const Text& message) {
  QMessageBox box(QMessageBox::Critical, QStringLiteral("エラー"), ShownQString(message),
                  QMessageBox::Yes, owner_);
  box.exec();
}

}  // namespace hlc
