// The shell on Windows: ShellExecuteW with the main window as owner, empty
// parameters, an empty working directory (the shell then works from the
// process's current directory) and SW_SHOW. Its result is not examined.
#include "app/shell.h"

#include <windows.h>
#include <shellapi.h>

namespace hlc {
namespace {

class WindowsShell : public Shell {
 public:
  void Execute(QWidget* owner, const Text& verb, const Text& file) override {
    HWND window = owner ? reinterpret_cast<HWND>(owner->window()->winId()) : nullptr;
    ::ShellExecuteW(window, reinterpret_cast<const wchar_t*>(verb.c_str()),
                    reinterpret_cast<const wchar_t*>(file.c_str()), L"", L"", SW_SHOW);
  }
};

}  // namespace

std::unique_ptr<Shell> MakeSystemShell() { return std::make_unique<WindowsShell>(); }

}  // namespace hlc
