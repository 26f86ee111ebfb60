// The missing-page notice on screen: the system beep, then a modal error box
// with the message and a single Yes button; the run goes on when it closes.
#pragma once

#include <QWidget>

#include "analysis/link_check.h"

namespace hlc {

class MissingPageBox : public MissingPageNotice {
 public:
  explicit MissingPageBox(QWidget* owner) : owner_(owner) {}

  void Beep() override;
  void ShowMissingPage(const Text& pageName, const Text& message) override;

 private:
  QWidget* owner_;
};

}  // namespace hlc
