// The program's arguments as texts, decoded the way the system spells them.
#pragma once

#include <vector>

#include "platform/text.h"

namespace hlc {

/// The arguments after the program's name. On Windows they come from the
/// wide command line, whatever `argv` holds.
std::vector<Text> CommandLineArguments(int argc, char** argv);

}  // namespace hlc
