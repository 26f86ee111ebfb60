#include "app/trash_deleter.h"

#include <QWidget>

namespace hlc {
namespace {

/// The shell's delete operation, owned by the window's native handle as it
/// is when the request is made.
class WindowShellBin final : public RecycleBin {
 public:
  explicit WindowShellBin(QWidget* owner) : owner_(owner) {}
  void DeleteFiles(const Text& pathList) override {
    ShellRecycleBin(static_cast<std::uintptr_t>(owner_->window()->winId())).DeleteFiles(pathList);
  }

 private:
  QWidget* owner_;
};

}  // namespace

std::unique_ptr<RecycleBin> NewWindowRecycleBin(QWidget* owner) {
  return std::make_unique<WindowShellBin>(owner);
}

}  // namespace hlc
