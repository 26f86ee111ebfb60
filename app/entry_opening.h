// What a double-click on a listed entry hands to the shell. Most entries are
// link targets as the pages write them, and a page may come from anywhere:
// the shell's open action would run a program it names, reach another
// computer for a network path, or call the handler of whatever scheme it
// writes. So a web or mail address opens as it stands, a file or folder that
// is there opens by its full path, a file that would run something is shown
// in its folder instead, and anything else is refused with the reason.
#pragma once

#include <optional>

#include "platform/text.h"

namespace hlc {

struct EntryOpening {
  Text verb;                 // "OPEN" or "explore"
  std::optional<Text> file;  // what the verb is run on, unquoted; none: refused
  Text refusal;              // when refused: why, as the error box says it
};

/// How to open `entry` of a list of the window whose folder is `folder`
/// (the process's current directory, which relative entries are taken from).
EntryOpening OpeningOfEntry(const Text& entry, const Text& folder);

}  // namespace hlc
