// The program's arguments as texts, decoded the way the system spells them.
#pragma once

#include <vector>

#include "platform/text.h"

namespace hlc {

/// The arguments after the program's name. On Windows they come from the
/// wide command line, whatever `argv` holds.
std::vector<Text> CommandLineArguments(int argc, char** argv);

/// Makes the console show the program's UTF-8 output as text (a Japanese
/// Windows console otherwise reads it in code page 932).
void PrepareConsoleForUtf8();

}  // namespace hlc
