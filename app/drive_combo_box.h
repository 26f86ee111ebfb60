// The drive selector: the machine's drives with a picture of their kind, the
// drive of the current directory selected at start.
#pragma once

#include <vector>

#include <QComboBox>

#include "platform/drives.h"
#include "platform/text.h"

namespace hlc {

class DriveComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit DriveComboBox(QWidget* parent);

  /// The root of the selected drive; empty when none is selected.
  Text Drive() const;
  /// Selects the drive that holds `folder`, without raising Change.
  void ShowDriveOf(const Text& folder);

 signals:
  /// Each time the user chooses an entry, also the one already selected.
  void Change();

 private:
  std::vector<DriveEntry> drives_;
};

}  // namespace hlc
