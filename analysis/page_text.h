// Reading a page or style sheet into one text: first as UTF-8, kept only when
// the text declares UTF-8; otherwise a second reading by byte-order mark or in
// the system's code page. Either way the text comes back in the line form.
#pragma once

#include <optional>
#include <string_view>

#include "platform/text.h"

namespace hlc {

/// Which reading the text came from.
enum class PageDecoding { kUtf8Declared, kUtf8Mark, kUtf16LittleEndian, kUtf16BigEndian, kCodePage };

struct PageText {
  Text text;
  bool utf8Declared = false;
  PageDecoding decoding = PageDecoding::kCodePage;
  /// The text ends at a NUL character that more than blanks follows: what
  /// stands after it is not in `text`, though a browser shows it.
  bool textAfterNul = false;
};

/// Reads `path` (opened once or twice). Fails with FileOpenError.
PageText LoadPageText(const Text& path);

/// The decoded text up to its first NUL, every line (ended by CR, LF, CR LF or
/// the end) followed by CR LF; empty when there is no line.
Text ToLineForm(TextView decoded);

/// Strict UTF-8 (RFC 3629) straight into the line form, in one pass: what
/// decoding and then ToLineForm give; nothing when the bytes are not
/// well-formed anywhere, after a NUL too. `ascii` tells whether every byte
/// was below 0x80.
std::optional<Text> Utf8InLineForm(std::string_view bytes, bool& ascii);

}  // namespace hlc
