/*
 * Fills the two lists separately: texts are converted from UTF-8 here, names by
 * CommandLineArguments.
 */
#include "cli/arguments.h"

#include "platform/command_line.h"

namespace hlc::cli {

Arguments ArgumentsOf(int argc, char** argv) {
  Arguments arguments;
  for (int i = 1; i < argc; ++i) arguments.texts.push_back(TextFromUtf8(argv[i]));
  arguments.names = CommandLineArguments(argc, argv);
  return arguments;
}

}  // namespace hlc::cli
