/*
 * Checks how a reference written in a page becomes a folder-relative path, a fragment, an outside
 * address or a refusal. Tables of bases and references go through ResolveServerUrl row by row:
 * first with the folder served at "/", then under absolute bases, then with a site's top at an
 * address path. The last two tests cover SiteAddressPath and BaseOf, whose results have the form
 * the resolver takes as site address and base. No test makes a folder, so the paths named need not
 * exist.
 */
#include "server_check/server_url.h"

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"

namespace hlc {
namespace {

using hlc::testing::T;
using Kind = ServerUrl::Kind;

struct Case {
  const char* base;
  const char* reference;
  Kind kind;
  // Compared in every row, so a row of any kind but kLocal also demands that the path stays empty.
  const char* path;
  const char* fragment;  // null: none
};

// The document is "sub/page.htm" in every row, even where the base is the top. So "?q=1" under the
// base "" must give "sub/page.htm": a query alone names the page, not the base. Climbing counts
// levels: from "css/", "../img/a.gif" uses up the one level and stays inside, while "../../a.gif"
// from "sub/" needs one more than there is and is kAboveFolder.
TEST(ResolveServerUrl, AsABrowserDoes) {
  const Case cases[] = {
      {"", "a.gif", Kind::kLocal, "a.gif", nullptr},
      {"", "img/a.gif?v=2#x", Kind::kLocal, "img/a.gif", "x"},
      {"", "./img/../a.gif", Kind::kLocal, "a.gif", nullptr},
      {"css/", "../img/a.gif", Kind::kLocal, "img/a.gif", nullptr},
      {"css/", "/img/a.gif", Kind::kLocal, "img/a.gif", nullptr},
      {"sub/", "#top", Kind::kLocal, "sub/page.htm", "top"},
      {"", "?q=1", Kind::kLocal, "sub/page.htm", nullptr},
      {"", "dir/", Kind::kLocal, "dir/", nullptr},
      {"", "dir/.", Kind::kLocal, "dir/", nullptr},
      {"", "%E5%86%99%E7%9C%9F.jpg", Kind::kLocal, "写真.jpg", nullptr},
      {"", "a%20b.gif", Kind::kLocal, "a b.gif", nullptr},
      {"", "%FF.gif", Kind::kLocal, "%FF.gif", nullptr},
      {"", "  a.gif\n", Kind::kLocal, "a.gif", nullptr},
      {"", "page.htm#%E4%B8%8A", Kind::kLocal, "page.htm", "上"},
      {"", "../a.gif", Kind::kAboveFolder, "", nullptr},
      {"sub/", "../../a.gif", Kind::kAboveFolder, "", nullptr},
      {"", "img\\a.gif", Kind::kBackslash, "", nullptr},
      {"", "C:\\site\\a.gif", Kind::kLocalPath, "", nullptr},
      {"", "c:/site/a.gif", Kind::kLocalPath, "", nullptr},
      {"", "file:///C:/site/a.gif", Kind::kLocalPath, "", nullptr},
      {"", "http://example.org/", Kind::kExternal, "", nullptr},
      {"", "MAILTO:me@example.org", Kind::kExternal, "", nullptr},
      {"", "//example.org/a.gif", Kind::kExternal, "", nullptr},
      {"http://example.org/", "a.gif", Kind::kExternal, "", nullptr},
      {"", "javascript:void(0)", Kind::kIgnored, "", nullptr},
      {"", "", Kind::kIgnored, "", nullptr},
  };
  for (const Case& c : cases) {
    const ServerUrl url = ResolveServerUrl(T(c.base), u"sub/page.htm", T(c.reference));
    EXPECT_EQ(url.kind, c.kind) << c.reference;
    EXPECT_EQ(url.path, T(c.path)) << c.reference;
    EXPECT_EQ(url.fragment.has_value(), c.fragment != nullptr) << c.reference;
    // Both sides are tested because the expectation above does not stop the test: on a mismatch
    // one of the two has no value to read.
    if (c.fragment && url.fragment) {
      EXPECT_EQ(*url.fragment, T(c.fragment)) << c.reference;
    }
  }
}

// Under a base element that names another site a link is that site's: the
// address it makes there is what a browser opens and what gets checked.
TEST(ResolveServerUrl, UnderABaseOfAnotherSiteTheAddressItMakes) {
  const struct {
    const char* base;
    const char* reference;
    const char* address;  // "": the reference stands for itself
  } cases[] = {
      {"http://example.org/dir/", "a.gif", "http://example.org/dir/a.gif"},
      {"http://example.org/dir/page.htm", "../x/b.htm#f", "http://example.org/x/b.htm#f"},
      {"http://example.org/dir/", "/top.htm?q=1", "http://example.org/top.htm?q=1"},
      {"//example.org/dir/", "a.gif", "https://example.org/dir/a.gif"},
      {"http://example.org/", "http://other.org/x", ""},
      {"", "http://other.org/x", ""},
  };
  for (const auto& c : cases) {
    const ServerUrl url = ResolveServerUrl(T(c.base), u"page.htm", T(c.reference));
    EXPECT_EQ(url.kind, Kind::kExternal) << c.base << " " << c.reference;
    EXPECT_EQ(url.address, T(c.address)) << c.base << " " << c.reference;
  }
}

// With a site's top served at an address path, a root-absolute path under
// that address lands in the top, and whatever climbs out of the top, or
// names another path of the server, leaves the site.
TEST(ResolveServerUrl, InASiteServedAtItsAddress) {
  // `base` is relative to the top and never includes `sitePath`: with "/shop/" and "about/",
  // "b.gif" is "about/b.gif".
  struct SiteCase {
    const char* sitePath;
    const char* base;
    const char* reference;
    Kind kind;
    const char* path;
  };
  // The address path is matched by whole levels and exact case, so "/shopping/a.gif" and
  // "/Shop/a.gif" both leave the site served at "/shop/", while "/shop" without its last slash is
  // still the top.
  const SiteCase cases[] = {
      {"/", "about/", "/img/a.gif", Kind::kLocal, "img/a.gif"},
      {"/", "about/", "../img/a.gif", Kind::kLocal, "img/a.gif"},
      {"/", "event/2015/june/", "../../../img/y.gif", Kind::kLocal, "img/y.gif"},
      {"/", "about/", "../../a.gif", Kind::kLeavesSite, ""},
      {"/", "", "../a.gif", Kind::kLeavesSite, ""},
      {"/", "", "/../a.gif", Kind::kLeavesSite, ""},
      {"/shop/", "about/", "/shop/img/a.gif#x", Kind::kLocal, "img/a.gif"},
      {"/shop/", "about/", "/shop/", Kind::kLocal, ""},
      {"/shop/", "about/", "/shop", Kind::kLocal, ""},
      {"/shop/", "", "/shop/sub/", Kind::kLocal, "sub/"},
      {"/shop/", "", "/shop/sub/../b.gif", Kind::kLocal, "b.gif"},
      {"/shop/", "", "/shop/../b.gif", Kind::kLeavesSite, ""},
      {"/shop/", "", "/img/a.gif", Kind::kLeavesSite, ""},
      {"/shop/", "", "/shopping/a.gif", Kind::kLeavesSite, ""},
      {"/shop/", "", "/Shop/a.gif", Kind::kLeavesSite, ""},
      {"/shop/", "", "/", Kind::kLeavesSite, ""},
      {"/shop/", "about/", "b.gif", Kind::kLocal, "about/b.gif"},
      {"/%E5%BA%97/", "", "/%E5%BA%97/b.gif", Kind::kLocal, "b.gif"},
      {"/a/b/", "", "/a/b/c/d.gif", Kind::kLocal, "c/d.gif"},
      {"/a/b/", "", "/a/c/d.gif", Kind::kLeavesSite, ""},
      {"/shop/", "", "http://example.org/shop/a.gif", Kind::kExternal, ""},
  };
  for (const SiteCase& c : cases) {
    const SiteAddress site{T(c.sitePath)};
    // Passing a site changes the answer even when its path is "/": "../a.gif" from the top is
    // kLeavesSite here but kAboveFolder without one.
    const ServerUrl url = ResolveServerUrl(T(c.base), u"page.htm", T(c.reference), &site);
    EXPECT_EQ(url.kind, c.kind) << c.sitePath << " " << c.base << " " << c.reference;
    EXPECT_EQ(url.path, T(c.path)) << c.sitePath << " " << c.base << " " << c.reference;
  }
}

TEST(ResolveServerUrl, SiteAddressPathsAreWrittenAnyWay) {
  EXPECT_EQ(SiteAddressPath(u""), u"/");
  EXPECT_EQ(SiteAddressPath(u"/"), u"/");
  EXPECT_EQ(SiteAddressPath(u"shop"), u"/shop/");
  EXPECT_EQ(SiteAddressPath(u"/shop"), u"/shop/");
  // Repeated slashes at the ends shrink to one; the slash between levels in "/a/b/" stays.
  EXPECT_EQ(SiteAddressPath(u"//shop//"), u"/shop/");
  EXPECT_EQ(SiteAddressPath(u"/a/b/"), u"/a/b/");
  // Written without its slashes, the address still works as one.
  const SiteAddress site{u"shop"};
  // SiteAddress keeps the text as given, so the resolver itself has to cope with the bare "shop".
  EXPECT_EQ(ResolveServerUrl(u"", u"p.htm", u"/shop/x.gif", &site).path, u"x.gif");
  const SiteAddress root{u"/shop/"};
  // The address path is taken off, so the base is again relative to the top, as ResolveServerUrl
  // expects it.
  EXPECT_EQ(BaseOf(u"p.htm", Text(u"/shop/sub/"), &root), u"sub/");
}

TEST(ResolveServerUrl, BaseElementMovesTheBase) {
  EXPECT_EQ(BaseOf(u"p.htm", std::nullopt), u"");
  EXPECT_EQ(BaseOf(u"sub/p.htm", std::nullopt), u"sub/");
  EXPECT_EQ(BaseOf(u"p.htm", Text(u"img/")), u"img/");
  // Starting from "sub/", ".." leads to the top, then "x/" is entered and the file name
  // "index.htm" dropped, since a base is a folder.
  EXPECT_EQ(BaseOf(u"sub/p.htm", Text(u"../x/index.htm")), u"x/");
  // An absolute address is kept whole; it is how the resolver learns that links belong to another
  // site.
  EXPECT_EQ(BaseOf(u"p.htm", Text(u"http://example.org/")), u"http://example.org/");
}

}  // namespace
}  // namespace hlc
