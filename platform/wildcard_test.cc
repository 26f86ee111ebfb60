#include "platform/wildcard.h"

#include <gtest/gtest.h>

namespace hlc {
namespace {

struct Case {
  Text pattern, name;
  bool matches;
};

TEST(MatchesWildcardTest, WindowsRules) {
  const Case cases[] = {
      {u"*.htm?", u"a.htm", true},
      {u"*.htm?", u"a.html", true},
      {u"*.htm?", u"A.HTM", true},
      {u"*.htm?", u"old.htm_", true},
      {u"*.htm?", u"a.shtml", false},
      {u"*.htm?", u"index.htm.bak", false},  // "*" before "." cannot take the last dot
      {u"*.htm?", u"a.b.htm", true},
      {u"*.htm?", u"a.htmlx", false},
      {u"*.*", u"README", true},             // "." before "*" matches the end
      {u"*.*", u"a.b.c", true},
      {u"*", u"anything.at.all", true},
      {u"*.mw*", u"a.mw", true},
      {u"*.mw*", u"a.mwx", true},
      {u"*.mw*", u"a.m", false},
      {u"a?.txt", u"a.txt", true},           // "?" at a dot matches nothing
      {u"a?.txt", u"ab.txt", true},
      {u"a?.txt", u"abc.txt", false},
      {u"a??", u"a", true},                  // and nothing at the end
      {u"a?c", u"a.c", false},
      {u"*.bak", u"OLD.BAK", true},
      {u"*.$*", u"x.$$$", true},
      {u"*.jpeg", u"a.jpg", false},
      {u"*.", u"README", true},              // a closing "." matches the end too
      {u"*.", u"a.b", false},
      {u"a.", u"a", true},
      {u"a.", u"a.", true},
      {u"", u"a", false},                    // an empty pattern matches nothing
      {u" *.gif", u"a.gif", false},          // blanks are part of the pattern
      {u"日本*.GIF", u"日本語.gif", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesWildcard(c.pattern, c.name), c.matches)
        << Utf8FromText(c.pattern) << " vs " << Utf8FromText(c.name);
  }
}

}  // namespace
}  // namespace hlc
