// What the desktop shell opens for each text the window hands it.
#include "app/desktop_url.h"
#include "app/window_tests.h"

namespace hlc::testing {
namespace {

class DesktopUrlPosixTest : public QObject {
  Q_OBJECT

 private slots:
  void urls_data() {
    QTest::addColumn<QString>("verb");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected");  // "<folder>" stands for the test folder
    QTest::newRow("page") << "OPEN" << "\"index.htm\"" << "file://<folder>/index.htm";
    QTest::newRow("sub-folder") << "OPEN" << "\"img/a b.gif\"" << "file://<folder>/img/a%20b.gif";
    QTest::newRow("backslash") << "OPEN" << "\"img\\a b.gif\"" << "file://<folder>/img/a%20b.gif";
    // A listed name: its "\\" byte and bytes that are not UTF-8 reach the
    // URL as they are on disk.
    QTest::newRow("listed backslash")
        << "OPEN" << QString("\"a") + QChar(0xDC5C) + "b.gif\"" << "file://<folder>/a%5Cb.gif";
    QTest::newRow("listed Shift_JIS") << "OPEN"
                                      << QString("\"") + QChar(0xDC82) + QChar(0xDCA0) + ".gif\""
                                      << "file://<folder>/%82%A0.gif";
    QTest::newRow("parent") << "OPEN" << "\"../up.htm\"" << "file://<parent>/up.htm";
    QTest::newRow("absolute") << "OPEN" << "\"<folder>/index.htm\"" << "file://<folder>/index.htm";
    QTest::newRow("web") << "OPEN" << "\"https://example.org/a?b=1#c\""
                         << "https://example.org/a?b=1#c";
    QTest::newRow("mail") << "OPEN" << "\"mailto:someone@example.org\""
                          << "mailto:someone@example.org";
    QTest::newRow("missing file") << "OPEN" << "\"gone.gif\"" << "";
    QTest::newRow("anchor") << "OPEN" << "\"#top\"" << "";
    QTest::newRow("page with anchor") << "OPEN" << "\"index.htm#part\"" << "";
    QTest::newRow("end line") << "OPEN" << "\"---end---\"" << "";
    QTest::newRow("empty") << "OPEN" << "\"\"" << "";
    QTest::newRow("folder") << "explore" << "\"<folder>/\"" << "file://<folder>";
    QTest::newRow("root") << "explore" << "\"//\"" << "file:///";
    QTest::newRow("no folder") << "explore" << "\"<folder>/gone/\"" << "";
    QTest::newRow("unknown verb") << "print" << "\"index.htm\"" << "";
  }

  void urls() {
    QFETCH(QString, verb);
    QFETCH(QString, file);
    QFETCH(QString, expected);
    // The folder under test inside a temporary one, so that its parent is
    // the test's own too.
    TempFolder parentFolder;
    parentFolder.Write("up.htm", "x");
    parentFolder.Write("site/index.htm", "x");
    parentFolder.Write("site/img/a b.gif", "x");
    parentFolder.Write("site/a\\b.gif", "x");
    parentFolder.Write("site/\x82\xA0.gif", "x");
    const Text folder = parentFolder.Join("site");
    const QString path = Q(folder);
    const QString parent = Q(parentFolder.text());
    auto fill = [&](QString text) {
      return text.replace("<folder>", path).replace("<parent>", parent);
    };
    QUrl url = DesktopUrlFor(ToText(verb), ToText(fill(file)), folder);
    QCOMPARE(url.toString(QUrl::FullyEncoded), fill(expected));
  }
};

RegisterWindowTest<DesktopUrlPosixTest> registered;

}  // namespace
}  // namespace hlc::testing

#include "desktop_url_test.moc"
