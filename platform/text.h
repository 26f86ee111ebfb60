// The program's texts: sequences of UTF-16 code units with a stored length.
// Positions count from 1, comparisons are exact code unit by code unit, and a
// NUL inside a text is an ordinary character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hlc {

using Text = std::u16string;
using TextView = std::u16string_view;

/// The first position i (from 1) where `s` holds `sub` and the character at i
/// is not NUL; 0 when there is none, or when `sub` or `s` is empty.
std::size_t TextPosition(TextView sub, TextView s);

/// As TextPosition, but looking only at `s` from the 0-based offset `from`
/// on; the answer still counts from the start of `s`. Lets scans cut a text
/// by moving an offset instead of copying what is left.
std::size_t TextPositionFrom(TextView sub, TextView s, std::size_t from);

/// The 0-based index of the first `c` at or after `from`, or npos.
std::size_t FindUnit(TextView s, char16_t c, std::size_t from = 0);

/// The first n characters of `s` (empty when n <= 0, all when n >= length).
TextView LeftPart(TextView s, std::ptrdiff_t n);
/// `s` without its first n characters (unchanged when n <= 0).
TextView DropLeft(TextView s, std::ptrdiff_t n);

/// From the last ".", "\" or ":" of `name`: when it is a ".", that dot and
/// everything after it; otherwise empty. "/" ends nothing here.
TextView FileExtension(TextView name);

/// Every non-overlapping `old`, left to right, replaced by `replacement`.
Text ReplaceEvery(TextView s, TextView old, TextView replacement);

/// `s` lower-cased by the system's character mapping (all of Unicode).
Text LowerCaseText(TextView s);

/// One code unit in upper case by the system's table, as file-name
/// comparisons that ignore case use it.
char16_t UpperCaseUnit(char16_t c);

/// Program literals, arguments and messages arrive as UTF-8; ill-formed
/// bytes become U+FFFD.
Text TextFromUtf8(std::string_view utf8);
/// UTF-8 for output; a lone surrogate becomes U+FFFD.
std::string Utf8FromText(TextView text);
/// The same, after `out`.
void AppendUtf8(TextView text, std::string& out);

}  // namespace hlc
