// The runner's arguments as the system hands them over. A value of --search
// or --mask is a text, as typed into the window's boxes; only the folder
// names a file, and on POSIX a name's bytes read otherwise than a text's
// (a "\" byte of a name stands for itself, not for the Windows separator).
#pragma once

#include <vector>

#include "platform/text.h"

namespace hlc::cli {

struct Arguments {
  std::vector<Text> texts;  // each argument as a text
  std::vector<Text> names;  // each argument as a file's name
};

/// The arguments after the program's name, both ways. On Windows they come
/// from the wide command line, whatever `argv` holds, and the two are one.
Arguments ArgumentsOf(int argc, char** argv);

}  // namespace hlc::cli
