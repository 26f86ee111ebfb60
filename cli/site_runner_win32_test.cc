// The walk of a site on Windows: folders hidden by their attribute.
#include <windows.h>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <string>
#include <vector>

#include "cli/runner_test_support.h"
#include "test_support/temp_folder.h"

namespace hlc::cli {
namespace {

using hlc::testing::TempFolder;
using testing::Result;
using testing::RunCli;

TEST(SiteWalkWin32, FoldersWithTheHiddenAttributeAreSkippedAndCounted) {
  TempFolder temp;
  temp.Write("index.html", "<img src=\"a.gif\">\n");
  temp.Write("a.gif", "GIF");
  temp.Write("secret/page.html", "<img src=\"gone.gif\">\n");
  temp.Write("secret/x.png", "PNG");
  temp.Write("open/y.png", "PNG");
  ASSERT_TRUE(SetFileAttributesW((temp.path() / "secret").wstring().c_str(), FILE_ATTRIBUTE_HIDDEN));
  const Result r = RunCli({u"--site", u"--json", temp.text()});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  const QJsonObject site =
      QJsonDocument::fromJson(QByteArray(r.out.data(), static_cast<qsizetype>(r.out.size())))
          .object()
          .value("site")
          .toObject();
  std::vector<std::string> folders, pages;
  for (const QJsonValue& v : site.value("folders").toArray()) folders.push_back(v.toString().toStdString());
  for (const QJsonValue& v : site.value("pages").toArray()) pages.push_back(v.toString().toStdString());
  EXPECT_EQ(folders, (std::vector<std::string>{"", "open"}));
  EXPECT_EQ(pages, (std::vector<std::string>{"index.html"}));
  EXPECT_EQ(site.value("hiddenFoldersSkipped").toInt(), 1);
  SetFileAttributesW((temp.path() / "secret").wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
}  // namespace hlc::cli
