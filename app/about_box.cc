/*
 * Builds the whole dialog in its constructor: a heading with the program's name, the version, a
 * tab for each library's notice and a close button. The child widgets belong to the dialog and go
 * with it. Showing the box and choosing its modality are left to the caller.
 */
#include "app/about_box.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/program_files.h"

namespace hlc {

AboutBox::AboutBox(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("AboutBox"));
  // Closing deletes the box, by way of reject() too, so it has to be created with new and not used
  // after it closes.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("バージョン情報"));
  auto* layout = new QVBoxLayout(this);

  auto* name = new QLabel(QStringLiteral("HTMLリンクのチェック (htmllinkcheck)"), this);
  name->setObjectName(QStringLiteral("ProgramName"));
  QFont larger = name->font();
  // pixelSize() is -1 for a font sized in points, hence the fixed 18; otherwise one and a half
  // times the size, so 12 gives 12 * 3 / 2 = 18.
  larger.setPixelSize(larger.pixelSize() > 0 ? larger.pixelSize() * 3 / 2 : 18);
  larger.setBold(true);
  name->setFont(larger);
  layout->addWidget(name);

  auto* version = new QLabel(QStringLiteral("バージョン %1").arg(ProgramVersion()), this);
  version->setObjectName(QStringLiteral("ProgramVersion"));
  version->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(version);

  layout->addWidget(new QLabel(
      QStringLiteral("このプログラムには次のライブラリが組み込まれています。"
                     "それぞれの著作権表示とライセンス:"),
      this));
  notices_ = new QTabWidget(this);
  notices_->setObjectName(QStringLiteral("Notices"));
  for (const LicenceText& licence : Licences()) {
    auto* text = new QPlainTextEdit(licence.text, notices_);
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    notices_->addTab(text, licence.title);
  }
  layout->addWidget(notices_, 1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("閉じる"));
  // The Close button has the reject role, so a click arrives as rejected and not as accepted.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  resize(720, 560);
}

}  // namespace hlc
