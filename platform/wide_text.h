// The one crossing between the program's texts and the W functions of
// Windows, whose wchar_t is the same UTF-16 code unit as char16_t. Used by
// the Windows sources only.
#pragma once

#include <cstddef>

#include "platform/text.h"

namespace hlc {

static_assert(sizeof(wchar_t) == sizeof(char16_t),
              "the W functions take UTF-16 code units");

/// A NUL-terminated view of `text` for a W function (valid while `text` is).
inline const wchar_t* WideChars(const Text& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}
inline wchar_t* WideChars(Text& text) {
  return reinterpret_cast<wchar_t*>(text.data());
}
inline const wchar_t* WideChars(TextView text) {
  return reinterpret_cast<const wchar_t*>(text.data());
}

inline Text TextFromWide(const wchar_t* chars, std::size_t length) {
  return Text(reinterpret_cast<const char16_t*>(chars), length);
}
inline Text TextFromWide(const wchar_t* chars) {
  return reinterpret_cast<const char16_t*>(chars);
}

}  // namespace hlc
