// Byte-to-text decodings that page loading needs.
#pragma once

#include <optional>
#include <string_view>

#include "platform/text.h"

namespace hlc {

/// Strict UTF-8 (RFC 3629); nothing when the bytes are not well-formed
/// anywhere (overlongs, surrogates, values above U+10FFFF, stray or cut-off
/// sequences).
std::optional<Text> DecodeUtf8Strict(std::string_view bytes);

/// The system's ANSI code page; where the system reports none (POSIX), code
/// page 932 with Microsoft's table. Never fails: unmapped bytes become the
/// code page's default character.
Text DecodeAnsi(std::string_view bytes);

/// Code page 932 by Microsoft's rules, whatever the system's code page.
Text DecodeCodePage932(std::string_view bytes);

/// Two bytes to a code unit, no checks; an odd last byte is dropped.
Text DecodeUtf16(std::string_view bytes, bool bigEndian);

/// `bytes` in the character set that a page names ("utf-8", "EUC-JP",
/// "iso-2022-jp"; letter case aside), as a browser decodes it: a byte
/// sequence the set does not map becomes a stand-in character. Nothing when
/// the name is not one this system decodes.
std::optional<Text> DecodeInCharset(std::string_view bytes, TextView charset);

}  // namespace hlc
