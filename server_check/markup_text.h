// Small text helpers shared by the readers of pages and style sheets: the
// blanks of HTML and CSS, and ASCII-case searches.
#pragma once

#include <cstddef>

#include "platform/text.h"
#include "server_check/server_url.h"

namespace hlc {

inline bool IsMarkupBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f';
}

/// `s` without its leading and trailing blanks.
inline TextView TrimmedBlanks(TextView s) {
  while (!s.empty() && IsMarkupBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsMarkupBlank(s.back())) s.remove_suffix(1);
  return s;
}

/// The 0-based index of `word` at or after `from`, without regard to ASCII
/// case; npos when there is none.
inline std::size_t FindIgnoringAsciiCase(TextView s, TextView word, std::size_t from = 0) {
  if (word.size() > s.size()) return TextView::npos;
  for (std::size_t i = from; i + word.size() <= s.size(); ++i) {
    if (EqualsIgnoringAsciiCase(s.substr(i, word.size()), word)) return i;
  }
  return TextView::npos;
}

}  // namespace hlc
