// File names on POSIX are bytes. The program's texts map to them as UTF-8,
// with escapes so that every name a listing gives can be used again exactly:
// a byte that is not part of well-formed UTF-8 becomes the lone surrogate
// U+DC80 + byte, and a "\" byte becomes U+DC5C. Both turn back into that
// byte. A plain "\" in a text, as link targets write it, stays the Windows
// separator and becomes "/". So a listed name is always one path component,
// and a link written "images\logo.gif" still names images/logo.gif.
// Used by the POSIX sources only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace hlc::posix {

/// The stand-in for a "\" byte of a name.
inline constexpr char16_t kBackslashByte = 0xDC5C;

/// The bytes for a path, every plain "\" read as "/"; nothing when the text
/// holds a surrogate that stands for no byte (it cannot become a file name).
std::optional<std::string> NativePath(TextView path);

/// A name or path as bytes back to a text, with the escapes above.
Text TextFromNative(std::string_view bytes);

}  // namespace hlc::posix
