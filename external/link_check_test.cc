// The external link check against servers of the test's own on 127.0.0.1:
// every kind of answer, the retries, the limits on requests at once, the
// kept-alive connection, a host name in Japanese.
#include "external/link_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "external/test_server.h"

namespace hlc::external {
namespace {

using testing::Reply;
using testing::Request;
using testing::TestServer;

// Short waits everywhere: the test's server answers at once unless told.
CheckSettings QuickSettings() {
  CheckSettings s;
  // Stays well below the 3000 ms that /slow waits. That path is asked three times, so it costs the
  // test about 1.5 seconds.
  s.requestTimeoutMs = 500;
  s.backoffMs = 5;
  s.slowdownMs = 5;
  // Cuts the hour that /busylong asks for down to 50 ms; the default cap would still wait a
  // minute.
  s.maxRetryAfterMs = 50;
  // A proxy named in the environment would otherwise stand between the check and 127.0.0.1.
  s.useProxy = false;
  return s;
}

// The answers of the test's web site, by path; counts what it was asked.
class Site {
 public:
  Site() : server_([this](const Request& r) { return Answer(r); }) {}
  std::string Url(const std::string& path) const { return server_.Url(path); }
  int Asked(const std::string& path) const {
    int n = 0;
    for (const Request& r : server_.requests()) n += r.path == path;
    return n;
  }
  const TestServer& server() const { return server_; }

 private:
  Reply Answer(const Request& r) {
    const std::string& p = r.path;
    // Counted per path and method: the second HEAD of /busy sees 2 and gets its 200, while a GET
    // after one HEAD would see 1 and be refused again.
    const int seen = ++times_[p + " " + r.method];
    auto moved = [&](int status, const std::string& to) {
      return Reply{status, {{"Location", to}}, ""};
    };
    if (p == "/ok") return {200, {}, "<p>ok"};
    if (p == "/404") return {404, {}, "no"};
    if (p == "/410") return {410, {}, "gone"};
    if (p == "/nohead") return r.method == "HEAD" ? Reply{405, {}, ""} : Reply{200, {}, "ok"};
    // Two permanent hops, one with a relative and one with a whole address in Location, so both
    // forms have to be resolved on the way to /ok.
    if (p == "/chain1") return moved(301, "/chain2");
    if (p == "/chain2") return moved(308, Url("/ok"));
    if (p == "/temporary") return moved(302, "/ok");
    if (p == "/loop1") return moved(302, "/loop2");
    if (p == "/loop2") return moved(302, "/loop1");
    if (p == "/busy") {
      return seen == 1 ? Reply{429, {{"Retry-After", "0"}}, ""} : Reply{200, {}, "ok"};
    }
    if (p == "/busylong") {  // asks for an hour: the wait is bounded
      return seen == 1 ? Reply{429, {{"Retry-After", "3600"}}, ""} : Reply{200, {}, "ok"};
    }
    if (p == "/flaky") return seen == 1 ? Reply{503, {}, ""} : Reply{200, {}, "ok"};
    if (p == "/down") return {503, {}, ""};
    if (p == "/slow") return {200, {}, "late", 3000};
    if (p == "/page") {
      return {200, {{"Content-Type", "text/html; charset=utf-8"}},
              "<html><body><h1 id=\"here\">x</h1><a name=\"日本\">y</a></body></html>"};
    }
    if (p == "/guide.pdf") {  // its #page=3 is the viewer's, not an anchor
      return {200, {{"Content-Type", "application/pdf"}}, "%PDF-1.4\n%%EOF\n"};
    }
    return {404, {}, ""};
  }

  // Declared before server_, so that it is built before the server can call Answer and destroyed
  // after the server is gone.
  std::map<std::string, int> times_;
  TestServer server_;
};

struct Case {
  const char* path;  // on the site, or a whole address
  LinkStatus status;
  long httpStatus;
  // An empty string is found at position 0 of any text, so such a row puts no demand on the
  // detail.
  const char* detailHolds;  // "" for none to look for
  const char* newPath;      // where it moved, "" for nowhere
};

TEST(ExternalLinkCheckTest, EachKindOfAnswer) {
  Site site;
  // All rows go through one CheckLinks call, because the counts below depend on what the rows
  // share: a new row that leads to a counted path changes them. httpStatus is that of the last
  // answer, so 200 at the end of /chain1 but 302 in the loop.
  const Case cases[] = {
      {"/ok", LinkStatus::kOk, 200, "", ""},
      {"/404", LinkStatus::kBroken, 404, "404", ""},
      {"/410", LinkStatus::kBroken, 410, "410", ""},
      {"/nohead", LinkStatus::kOk, 200, "", ""},
      {"/chain1", LinkStatus::kMoved, 200, "/ok", "/ok"},
      {"/temporary", LinkStatus::kOk, 200, "", ""},
      {"/loop1", LinkStatus::kBroken, 302, "輪", ""},
      {"/busy", LinkStatus::kOk, 200, "", ""},
      {"/busylong", LinkStatus::kOk, 200, "", ""},
      {"/flaky", LinkStatus::kOk, 200, "", ""},
      {"/down", LinkStatus::kUnreachable, 503, "503", ""},
      {"/slow", LinkStatus::kSlow, 0, "応答がありません", ""},
      {"/page#here", LinkStatus::kOk, 200, "", ""},
      {"/page#%E6%97%A5%E6%9C%AC", LinkStatus::kOk, 200, "", ""},
      {"/page#there", LinkStatus::kFragmentMissing, 200, "#there", ""},
      {"/guide.pdf#page=3", LinkStatus::kOk, 200, "", ""},
      {"/page#Top", LinkStatus::kOk, 200, "", ""},  // a browser's top of any page
      {"/page#:~:text=hello", LinkStatus::kOk, 200, "", ""},  // the browser's own
      {"/page#here:~:text=hello", LinkStatus::kOk, 200, "", ""},
      {"\\nohead", LinkStatus::kOk, 200, "", ""},  // "\\" read as "/"
      {"mailto:someone@example.org", LinkStatus::kNotFetched, 0, "", ""},
  };
  std::vector<Text> targets;
  for (const Case& c : cases) {
    const std::string path = c.path;
    const bool onSite = path.starts_with("/") || path.starts_with("\\");
    targets.push_back(TextFromUtf8(onSite ? site.Url(path) : path));
  }
  const std::vector<LinkResult> results = CheckLinks(targets, QuickSettings());
  ASSERT_EQ(results.size(), targets.size());
  for (std::size_t i = 0; i < results.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.path);
    EXPECT_EQ(results[i].target, targets[i]);
    EXPECT_EQ(results[i].status, c.status) << Utf8FromText(results[i].detail);
    EXPECT_EQ(results[i].httpStatus, c.httpStatus);
    EXPECT_NE(Utf8FromText(results[i].detail).find(c.detailHolds), std::string::npos)
        << Utf8FromText(results[i].detail);
    const std::string moved = *c.newPath ? site.Url(c.newPath) : "";
    EXPECT_EQ(Utf8FromText(results[i].newAddress), moved);
  }
  // HEAD first, then GET where HEAD was refused; a page with anchors is
  // fetched once for all of them, with GET.
  EXPECT_EQ(site.Asked("/ok"), 3);  // itself, the end of the chain, the temporary redirect
  // /nohead and \nohead come down to one address: a HEAD answered 405 and one GET. Fetched apart
  // they would make four.
  EXPECT_EQ(site.Asked("/nohead"), 2);
  // Six targets with different fragments share this one GET.
  EXPECT_EQ(site.Asked("/page"), 1);
  EXPECT_EQ(site.Asked("/busy"), 2);
  EXPECT_EQ(site.Asked("/busylong"), 2);
  EXPECT_EQ(site.Asked("/flaky"), 2);
  // One try and the two retries that CheckSettings has by default, with waits of 5 and 10 ms
  // between them.
  EXPECT_EQ(site.Asked("/down"), 3);  // twice again
  EXPECT_EQ(site.Asked("/slow"), 3);
  for (const Request& r : site.server().requests()) {
    if (r.path == "/page") {
      EXPECT_EQ(r.method, "GET");
    }
    if (r.path == "/ok") {
      EXPECT_EQ(r.method, "HEAD");
    }
    EXPECT_EQ(r.userAgent, DefaultUserAgent());
    EXPECT_TRUE(r.userAgent.starts_with("htmllinkcheck/")) << r.userAgent;
  }
}

TEST(ExternalLinkCheckTest, ARefusedConnectionIsUnreachable) {
  std::string address;
  {
    TestServer gone([](const Request&) { return Reply{}; });
    address = gone.Url("/ok");
  }  // nobody listens there any more
  const auto results = CheckLinks({TextFromUtf8(address)}, QuickSettings());
  EXPECT_EQ(results[0].status, LinkStatus::kUnreachable);
  EXPECT_NE(Utf8FromText(results[0].detail).find("接続できません"), std::string::npos)
      << Utf8FromText(results[0].detail);
}

TEST(ExternalLinkCheckTest, OneConnectionServesAHostsRequestsInTurn) {
  Site site;
  std::vector<Text> targets;
  for (const char* path : {"/ok", "/404", "/410", "/nohead", "/temporary"}) {
    targets.push_back(TextFromUtf8(site.Url(path)));
  }
  CheckSettings settings = QuickSettings();
  // With two at once a second connection would be in order, and the count below would prove
  // nothing about keeping one alive.
  settings.maxPerHost = 1;
  CheckLinks(targets, settings);
  EXPECT_EQ(site.server().connections(), 1);
  // Five targets and the GET after /nohead's refused HEAD make six; following /temporary to /ok
  // comes on top.
  EXPECT_GE(site.server().requests().size(), 6u);
}

TEST(ExternalLinkCheckTest, KeepsToTheLimitsOfRequestsAtOnce) {
  // Each answer is held back 30 ms so that requests have time to overlap; with instant answers the
  // limits might not be reached.
  TestServer server([](const Request&) { return Reply{200, {}, "", 30}; });
  CheckSettings settings = QuickSettings();
  settings.requestTimeoutMs = 5000;
  // Three hosts at two each could reach six, so the total of 3 has to hold them back by itself.
  settings.maxConnections = 3;
  settings.maxPerHost = 2;
  std::vector<Text> targets;
  const std::string port = std::to_string(server.port());
  for (const char* host : {"a.test", "b.test", "c.test"}) {
    settings.resolve.push_back(std::string(host) + ":" + port + ":127.0.0.1");
    for (int i = 0; i < 6; ++i) {
      targets.push_back(TextFromUtf8("http://" + std::string(host) + ":" + port + "/" +
                                     std::to_string(i)));
    }
  }
  const auto results = CheckLinks(targets, settings);
  for (const LinkResult& r : results) EXPECT_EQ(r.status, LinkStatus::kOk) << Utf8FromText(r.detail);
  EXPECT_EQ(server.requests().size(), targets.size());
  EXPECT_LE(server.maxInFlight(), 3);
  for (const char* host : {"a.test", "b.test", "c.test"}) {
    const int most = server.maxInFlight(std::string(host) + ":" + port);
    // Shows that requests were counted under this host and port; a key that matched none would
    // slip past the upper bound.
    EXPECT_GE(most, 1);
    EXPECT_LE(most, 2) << host;
  }
}

// The requests to one host that start from the second asking of /busy on,
// and whether any of them had another beside it.
bool OverlapAfterRetry(bool answer429) {
  // Atomic because the server may run the handler for several requests at once. busy++ gives 0 for
  // the first asking of /busy alone, so the second gets 200.
  std::atomic<int> busy{0};
  TestServer server([&](const Request& r) {
    if (answer429 && r.path == "/busy" && busy++ == 0) {
      return Reply{429, {{"Retry-After", "0"}}, "", 50};
    }
    return Reply{200, {}, "", 50};
  });
  CheckSettings settings = QuickSettings();
  settings.requestTimeoutMs = 5000;
  std::vector<Text> targets = {TextFromUtf8(server.Url("/busy"))};
  for (int i = 0; i < 8; ++i) targets.push_back(TextFromUtf8(server.Url("/" + std::to_string(i))));
  for (const LinkResult& r : CheckLinks(targets, settings)) {
    EXPECT_EQ(r.status, LinkStatus::kOk) << Utf8FromText(r.target);
  }
  const std::vector<Request> requests = server.requests();
  std::size_t from = 0;
  // Goes to the second /busy in the server's list: for /busy, /0, /1, /busy it stops at index 3.
  // Requests before that may rightly overlap, as they can start before the 429 arrives.
  if (answer429) {
    std::size_t seen = 0;
    while (from < requests.size() && (requests[from].path != "/busy" || ++seen < 2)) ++from;
    // Without a second /busy the loop below would have nothing to look at and report no overlap,
    // which the caller would take for success.
    EXPECT_LT(from, requests.size()) << "/busy was not asked again";
  }
  bool overlap = false;
  for (std::size_t i = from; i < requests.size(); ++i) {
    overlap = overlap || requests[i].othersInFlight > 0;
  }
  return overlap;
}

TEST(ExternalLinkCheckTest, AHostThatAsksForLessGetsOneRequestAtATime) {
  // The run without a 429 is the control: it proves that overlap does show up in this set-up.
  EXPECT_TRUE(OverlapAfterRetry(false));  // two at once, as the limit allows
  EXPECT_FALSE(OverlapAfterRetry(true));
}

TEST(ExternalLinkCheckTest, AJapaneseHostNameGoesOutAsPunycode) {
  TestServer server([](const Request&) { return Reply{}; });
  CheckSettings settings = QuickSettings();
  const std::string port = std::to_string(server.port());
  // The entry names the ASCII form, so a request arrives here only if the name was converted
  // before the lookup.
  settings.resolve.push_back("xn--zckzah.test:" + port + ":127.0.0.1");
  const auto results = CheckLinks({TextFromUtf8("http://テスト.test:" + port + "/")}, settings);
  EXPECT_EQ(results[0].status, LinkStatus::kOk) << Utf8FromText(results[0].detail);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].host, "xn--zckzah.test:" + port);
}

TEST(ExternalLinkCheckTest, WhatTheRunsTimeLeavesIsReportedUnchecked) {
  TestServer server([](const Request&) { return Reply{200, {}, "", 5000}; });
  CheckSettings settings = QuickSettings();
  // The answer takes 5000 ms and a request may take 10000, so the run's 100 ms is the limit that
  // has to end this check.
  settings.requestTimeoutMs = 10000;
  settings.runTimeoutMs = 100;
  const auto results = CheckLinks({TextFromUtf8(server.Url("/"))}, settings);
  EXPECT_EQ(results[0].status, LinkStatus::kUnchecked);
}

TEST(ExternalLinkCheckTest, ProgressIsToldAndACancelEndsTheCheck) {
  TestServer server([](const Request& r) {
    return r.path == "/hang" ? Reply{200, {}, "", 5000} : Reply{};
  });
  CheckSettings settings = QuickSettings();
  settings.requestTimeoutMs = 10000;
  // Both callbacks run on the checking thread, so this needs no lock.
  std::vector<std::pair<std::size_t, std::size_t>> told;
  settings.progress = [&](std::size_t done, std::size_t total) { told.emplace_back(done, total); };
  // Cancelled once the quick ones are settled, while /hang waits.
  settings.cancelled = [&] { return told.size() == 2; };
  // /a and /hang fill the host's two places; /b can follow on the one /a frees, so two are settled
  // while /hang still waits.
  const auto results = CheckLinks({TextFromUtf8(server.Url("/a")), TextFromUtf8(server.Url("/hang")),
                                   TextFromUtf8(server.Url("/b"))},
                                  settings);
  EXPECT_EQ(results[0].status, LinkStatus::kOk);
  EXPECT_EQ(results[1].status, LinkStatus::kUnchecked);
  // Running out of time gives kUnchecked too; the detail tells a cancel from it.
  EXPECT_NE(Utf8FromText(results[1].detail).find("中止"), std::string::npos);
  EXPECT_EQ(results[2].status, LinkStatus::kOk);
  // The link given up is reported as well, so the count still reaches the total.
  const std::vector<std::pair<std::size_t, std::size_t>> expected = {{1, 3}, {2, 3}, {3, 3}};
  EXPECT_EQ(told, expected);
}

// Asks IsFetchable alone, with no request sent. The scheme counts whatever the case of its
// letters, hence the row with HTTPS in capitals.
TEST(ExternalLinkCheckTest, OtherSchemesAreListedNotFetched) {
  for (const char* target : {"mailto:a@example.org", "ftp://example.org/", "javascript:void(0)"}) {
    EXPECT_FALSE(IsFetchable(TextFromUtf8(target))) << target;
  }
  for (const char* target : {"http://example.org/", "HTTPS://example.org", "//example.org/x"}) {
    EXPECT_TRUE(IsFetchable(TextFromUtf8(target))) << target;
  }
}

}  // namespace
}  // namespace hlc::external
