// The wildcard matcher on arbitrary patterns and names, against a slow
// backtracking matcher of the rules of platform/wildcard.h: "*" takes any
// run, except that a "*" right before a "." may not take the name's last
// dot; "?" takes one
// character that is not a dot, or nothing at a dot or at the end; a "."
// right before "*" or "?", or at the pattern's end, takes a dot or stands
// for the end of the name;
// every other character matches itself without regard to case; an empty
// pattern matches nothing. The first byte is the pattern's length.
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/wildcard.h"

namespace hlc::fuzz {
namespace {

class SlowMatcher {
 public:
  SlowMatcher(TextView pattern, TextView name)
      : pattern_(pattern), name_(name), lastDot_(name.rfind(u'.')),
        memo_((pattern.size() + 1) * (name.size() + 1), kUnknown) {}

  bool Matches() { return !pattern_.empty() && From(0, 0); }

 private:
  static constexpr signed char kUnknown = -1;

  bool From(std::size_t p, std::size_t i) {
    signed char& known = memo_[p * (name_.size() + 1) + i];
    if (known == kUnknown) known = Decide(p, i) ? 1 : 0;
    return known == 1;
  }

  bool Decide(std::size_t p, std::size_t i) {
    const std::size_t n = name_.size();
    if (p == pattern_.size()) return i == n;
    const char16_t c = pattern_[p];
    const bool nextIsDot = p + 1 < pattern_.size() && pattern_[p + 1] == u'.';
    const bool nextIsWildOrEnd = p + 1 == pattern_.size() || pattern_[p + 1] == u'*' ||
                                 pattern_[p + 1] == u'?';
    if (c == u'*') {
      for (std::size_t end = i;; ++end) {
        if (From(p + 1, end)) return true;
        if (end == n) return false;
        if (nextIsDot && end == lastDot_) return false;  // the run would take the last dot
      }
    }
    if (c == u'?') {
      if (i == n || name_[i] == u'.') return From(p + 1, i);
      return From(p + 1, i + 1);
    }
    if (c == u'.' && nextIsWildOrEnd) {
      if (i == n) return From(p + 1, i);
      return name_[i] == u'.' && From(p + 1, i + 1);
    }
    return i < n && UpperCaseUnit(name_[i]) == UpperCaseUnit(c) && From(p + 1, i + 1);
  }

  TextView pattern_, name_;
  std::size_t lastDot_;
  std::vector<signed char> memo_;
};

}  // namespace
}  // namespace hlc::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hlc;
  using namespace hlc::fuzz;
  if (size == 0) return 0;
  const std::size_t patternLength = std::min<std::size_t>(data[0], size - 1);
  const Text pattern = TextFromFuzzBytes(AsBytes(data + 1, patternLength));
  const Text name = TextFromFuzzBytes(AsBytes(data + 1 + patternLength, size - 1 - patternLength));
  const std::string shown = "pattern " + Printable(pattern) + "\nname " + Printable(name);

  const bool matches = MatchesWildcard(pattern, name);
  FUZZ_REQUIRE(matches == SlowMatcher(pattern, name).Matches(), shown);
  // Without "*" and "?" a pattern is the name itself, in any case; a closing
  // "." may also stand for the end of the name.
  if (!pattern.empty() && pattern.find_first_of(u"*?") == Text::npos) {
    auto same = [&name](TextView p) {
      if (p.size() != name.size()) return false;
      for (std::size_t i = 0; i < name.size(); ++i) {
        if (UpperCaseUnit(p[i]) != UpperCaseUnit(name[i])) return false;
      }
      return true;
    };
    const bool closingDot = pattern.back() == u'.';
    const bool expected =
        same(pattern) || (closingDot && same(TextView(pattern).substr(0, pattern.size() - 1)));
    FUZZ_REQUIRE(matches == expected, shown);
  }
  FUZZ_REQUIRE(MatchesWildcard(u"*", name), shown);
  FUZZ_REQUIRE(MatchesWildcard(u"*.*", name), shown);
  return 0;
}
