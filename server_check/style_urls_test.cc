#include "server_check/style_urls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hlc {
namespace {

std::string Row(const FoundLink& l) {
  return std::to_string(l.line) + " " + Utf8FromText(l.attribute) + " [" +
         Utf8FromText(l.written) + "] " + Utf8FromText(l.value);
}

TEST(ReadStyleUrls, UrlsAndImportsWithTheirLines) {
  const std::vector<FoundLink> urls = ReadStyleUrls(
      u"@import \"base.css\";\r\n/* url(x.gif)\r\n */ a { b: url(y.gif) }\r\n"
      u"c { content: \"url(z.gif)\"; d: URL('w w.gif') }\r\n",
      10);
  std::vector<std::string> rows;
  for (const FoundLink& l : urls) rows.push_back(Row(l));
  EXPECT_EQ(rows, (std::vector<std::string>{"10 @import [@import] base.css", "12 url() [url(] y.gif",
                                            "13 url() [url(] w w.gif"}));
}

}  // namespace
}  // namespace hlc
