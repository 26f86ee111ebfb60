// バージョン情報: the program's name and version, and the notices of the
// libraries built into it, each in full. A window-modal dialog that deletes
// itself when closed.
#pragma once

#include <QDialog>

class QTabWidget;

namespace hlc {

class AboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit AboutBox(QWidget* owner);

  /// One tab per library, titled with its name, holding its notice.
  QTabWidget* Notices() const { return notices_; }

 private:
  QTabWidget* notices_;
};

}  // namespace hlc
