// File names on POSIX are bytes. The program's texts map to them as UTF-8,
// with one escape so that names that are not UTF-8 can still be listed and
// used: a byte that is not part of well-formed UTF-8 becomes the lone
// surrogate U+DC80 + byte, and turns back into that byte.
// Internal to the POSIX sources of this folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace hlc::posix {

/// The bytes for a path, every "\" read as "/"; nothing when the text holds a
/// surrogate that stands for no byte (it cannot become a file name).
std::optional<std::string> NativePath(TextView path);

/// A name as bytes back to a text.
Text TextFromNative(std::string_view bytes);

}  // namespace hlc::posix
