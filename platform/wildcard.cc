#include "platform/wildcard.h"

#include <vector>

namespace hlc {
namespace {

// The pattern as Windows reads it: a "*" right before a "." cannot run past
// the name's last dot, every "?" stops at a dot or the end, and a "." right
// before "*" or "?", or at the pattern's end, may stand for the end of the
// name (so "*." lists the names without a dot).
enum class Token { kLiteral, kStar, kStarBeforeDot, kQuestion, kDotOrEnd };

struct Element {
  Token token;
  char16_t literal;
};

std::vector<Element> Compile(TextView pattern) {
  std::vector<Element> elements;
  elements.reserve(pattern.size());
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    char16_t c = pattern[i];
    char16_t next = i + 1 < pattern.size() ? pattern[i + 1] : u'\0';
    bool hasNext = i + 1 < pattern.size();
    if (c == u'*') {
      elements.push_back({hasNext && next == u'.' ? Token::kStarBeforeDot : Token::kStar, 0});
    } else if (c == u'?') {
      elements.push_back({Token::kQuestion, 0});
    } else if (c == u'.' && (!hasNext || next == u'*' || next == u'?')) {
      elements.push_back({Token::kDotOrEnd, 0});
    } else {
      elements.push_back({Token::kLiteral, UpperCaseUnit(c)});
    }
  }
  return elements;
}

}  // namespace

bool MatchesWildcard(TextView pattern, TextView name) {
  if (pattern.empty()) return false;
  const std::vector<Element> elements = Compile(pattern);
  const std::size_t n = name.size();
  const std::size_t lastDot = name.rfind(u'.');

  // reach[i]: the elements so far can end just before name[i].
  std::vector<char> reach(n + 1, 0), next(n + 1, 0);
  reach[0] = 1;
  for (const Element& e : elements) {
    std::fill(next.begin(), next.end(), 0);
    bool carry = false;
    for (std::size_t i = 0; i <= n; ++i) {
      const bool here = reach[i] != 0;
      switch (e.token) {
        case Token::kLiteral:
          if (here && i < n && UpperCaseUnit(name[i]) == e.literal) next[i + 1] = 1;
          break;
        case Token::kStar:
          carry = carry || here;
          if (carry) next[i] = 1;
          break;
        case Token::kStarBeforeDot:
          // The run may not take the last dot: the carry stops there.
          carry = here || (carry && i > 0 && i - 1 != lastDot);
          if (carry) next[i] = 1;
          break;
        case Token::kQuestion:
          if (!here) break;
          if (i == n || name[i] == u'.') next[i] = 1;
          else next[i + 1] = 1;
          break;
        case Token::kDotOrEnd:
          if (!here) break;
          if (i == n) next[i] = 1;
          else if (name[i] == u'.') next[i + 1] = 1;
          break;
      }
    }
    reach.swap(next);
  }
  return reach[n] != 0;
}

}  // namespace hlc
