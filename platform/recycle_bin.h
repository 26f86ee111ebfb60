// The system's recycle bin as the clean-up hands files to it: one request
// holding every path. A request changes nothing on disk except moving files
// to a place the user can restore them from.
#pragma once

#include <cstdint>

#include "platform/text.h"

namespace hlc {

class RecycleBin {
 public:
  virtual ~RecycleBin() = default;

  /// Moves the files of `pathList` to the bin. Each path is followed by one
  /// NUL and the list by one more, the form the Windows shell's `pFrom`
  /// takes. Asking, progress and any trouble are the bin's own business; the
  /// caller looks at nothing afterwards.
  virtual void DeleteFiles(const Text& pathList) = 0;
};

/// The Windows shell's delete operation with undo allowed (SHFileOperationW,
/// FO_DELETE, FOF_ALLOWUNDO), its dialogs owned by the window `owner` (an
/// HWND). Windows only; elsewhere the window supplies its own stand-in.
class ShellRecycleBin final : public RecycleBin {
 public:
  explicit ShellRecycleBin(std::uintptr_t owner) : owner_(owner) {}
  void DeleteFiles(const Text& pathList) override;

 private:
  std::uintptr_t owner_;
};

}  // namespace hlc
