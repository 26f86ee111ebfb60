// One entry of a list control with its selection, as the window hands its
// lists to the analysis and the clean-up.
#pragma once

#include "platform/text.h"

namespace hlc {

struct ListItem {
  Text name;
  bool selected = false;
};

}  // namespace hlc
