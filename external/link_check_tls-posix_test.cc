// The external link check over TLS, against the test's own server with a
// certificate made here: trusted only where the test names it. The test
// server speaks TLS through OpenSSL, which the Windows build does not have.
#include <gtest/gtest.h>

#include "external/link_check.h"
#include "external/test_server.h"
#include "test_support/temp_folder.h"

namespace hlc::external {
namespace {

using testing::Reply;
using testing::Request;
using testing::TestServer;

CheckSettings Settings() {
  CheckSettings s;
  // Roomy: under a sanitizer that records every allocation, loading the
  // system's certificate store alone takes seconds.
  s.requestTimeoutMs = 30000;
  s.retries = 0;
  s.useProxy = false;
  return s;
}

TEST(ExternalLinkCheckTlsPosix, ATrustedAndAnUntrustedCertificate) {
  ASSERT_TRUE(testing::HasTls());
  hlc::testing::TempFolder folder;
  const testing::TlsFiles files = testing::MakeTestCertificate(folder.path().string());
  TestServer server([](const Request&) { return Reply{}; }, &files);
  const Text address = TextFromUtf8(server.Url("/"));
  CheckSettings trusting = Settings();
  trusting.caFile = files.certificate;
  EXPECT_EQ(CheckLinks({address}, trusting)[0].status, LinkStatus::kOk);
  CheckSettings system = trusting;
  system.caFile.clear();  // the system's store does not know the test's certificate
  const LinkResult untrusted = CheckLinks({address}, system)[0];
  EXPECT_EQ(untrusted.status, LinkStatus::kUnreachable);
  EXPECT_NE(Utf8FromText(untrusted.detail).find("証明書"), std::string::npos)
      << Utf8FromText(untrusted.detail);
}

}  // namespace
}  // namespace hlc::external
