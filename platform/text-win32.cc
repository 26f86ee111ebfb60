// The text operations that need the system's character knowledge, on
// Windows' own case mapping.
#include "platform/text.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <vector>

#include "platform/wide_text.h"

namespace hlc {
namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c < 0xDC00; }

// The invariant upper-case table, one code unit to one, read from the system
// once: wildcard matching asks for it per character. It lives on the heap,
// not on the stack of whichever thread asks first.
class UpperCaseTable {
 public:
  UpperCaseTable() : units_(0x10000) {
    for (std::size_t i = 0; i < units_.size(); ++i) units_[i] = static_cast<char16_t>(i);
    // Surrogates stand for no character of their own: they map to themselves,
    // and the rest is mapped around them.
    Map(0, 0xD800);
    Map(0xE000, 0x10000);
  }
  char16_t operator[](char16_t c) const { return units_[c]; }

 private:
  void Map(std::size_t from, std::size_t to) {
    const int length = static_cast<int>(to - from);
    std::vector<char16_t> mapped(to - from);
    const int written = LCMapStringEx(
        LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, reinterpret_cast<const wchar_t*>(&units_[from]),
        length, reinterpret_cast<wchar_t*>(mapped.data()), length, nullptr, nullptr, 0);
    if (written == length) {
      std::copy(mapped.begin(), mapped.end(), units_.begin() + static_cast<std::ptrdiff_t>(from));
    } else {
      // The system's other upper-case mapping, also one unit to one.
      CharUpperBuffW(reinterpret_cast<wchar_t*>(&units_[from]), static_cast<DWORD>(length));
    }
  }

  std::vector<char16_t> units_;
};

}  // namespace

Text LowerCaseText(TextView s) {
  Text result(s);
  // Windows' lower-case mapping keeps the length, one code unit for one (a
  // surrogate pair for a pair), so the text is mapped piece by piece.
  std::size_t done = 0;
  while (done < result.size()) {
    std::size_t piece = std::min<std::size_t>(result.size() - done, INT_MAX / 2);
    if (done + piece < result.size() && piece > 1 &&
        IsHighSurrogate(result[done + piece - 1])) {
      --piece;  // keep a pair in one piece
    }
    Text mapped(piece, u'\0');
    int length = static_cast<int>(piece);
    int written = LCMapStringEx(LOCALE_NAME_USER_DEFAULT, LCMAP_LOWERCASE,
                                WideChars(TextView(result).substr(done)), length,
                                WideChars(mapped), length, nullptr, nullptr, 0);
    if (written == length) {
      result.replace(done, piece, mapped);
    } else {
      CharLowerBuffW(WideChars(result) + done, static_cast<DWORD>(piece));
    }
    done += piece;
  }
  return result;
}

char16_t UpperCaseUnit(char16_t c) {
  static const UpperCaseTable table;
  return table[c];
}

}  // namespace hlc
