/*
 * Reads the arguments once and copies them, so texts and names are equal.
 */
#include "cli/arguments.h"

#include "platform/command_line.h"

namespace hlc::cli {

Arguments ArgumentsOf(int argc, char** argv) {
  Arguments arguments;
  arguments.names = CommandLineArguments(argc, argv);
  arguments.texts = arguments.names;
  return arguments;
}

}  // namespace hlc::cli
