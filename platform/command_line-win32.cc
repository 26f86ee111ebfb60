#include "platform/command_line.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/text_codec.h"
#include "platform/wide_text.h"

namespace hlc {

std::vector<Text> CommandLineArguments(int argc, char** argv) {
  // argv holds the arguments in the ANSI code page, which loses every
  // character outside it; the wide command line has them all.
  std::vector<Text> arguments;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) {
    for (int i = 1; i < argc; ++i) arguments.push_back(DecodeAnsi(argv[i]));
    return arguments;
  }
  for (int i = 1; i < count; ++i) arguments.push_back(TextFromWide(wide[i]));
  LocalFree(wide);
  return arguments;
}

void PrepareConsoleForUtf8() { SetConsoleOutputCP(CP_UTF8); }

}  // namespace hlc
