#include "platform/command_line.h"
#include "platform/posix_names.h"

namespace hlc {

std::vector<Text> CommandLineArguments(int argc, char** argv) {
  std::vector<Text> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(posix::TextFromNative(argv[i]));
  return arguments;
}

void PrepareConsoleForUtf8() {}  // terminals here take UTF-8 as it is

}  // namespace hlc
