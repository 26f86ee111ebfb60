// The shell on a free desktop: the desktop's default program for a file or
// an address, its file manager for a folder. Qt starts it without a command
// line in between.
#include "app/shell.h"

#include <QDesktopServices>

#include "app/desktop_url.h"
#include "platform/file_system.h"

namespace hlc {
namespace {

class DesktopShell : public Shell {
 public:
  void Execute(QWidget*, const Text& verb, const Text& file) override {
    QUrl url = DesktopUrlFor(verb, file, CurrentDirectory());
    if (!url.isEmpty()) QDesktopServices::openUrl(url);
  }
};

}  // namespace

std::unique_ptr<Shell> MakeSystemShell() { return std::make_unique<DesktopShell>(); }

}  // namespace hlc
