// Runs every window test class in one program, under the program's own
// application object (title, Japanese Qt texts).
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <fstream>
#include <string>

#include "app/application.h"
#include "app/window_tests.h"
#include "platform/trash_test_support.h"

namespace hlc::testing {

std::vector<TestFactory>& WindowTestRegistry() {
  static std::vector<TestFactory> registry;
  return registry;
}

}  // namespace hlc::testing

int main(int argc, char** argv) {
  // Before Qt or GLib start: the deletion tests use a trash of their own, and
  // GLib keeps the first home it sees.
  hlc::testing::SetUpTrashTestEnvironment();
  // The offscreen platform's own screen is smaller than the window; give it
  // a desktop-sized one, so that maximizing makes the window larger.
  QTemporaryDir screens;
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && std::string(platform) == "offscreen" && screens.isValid()) {
    std::string config = screens.filePath("screens.json").toStdString();
    std::ofstream(config) << R"({"screens": [{"name": "desktop", "x": 0, "y": 0,
        "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
  }
  hlc::Application application(argc, argv);
  int failures = 0;
  for (auto& makeTest : hlc::testing::WindowTestRegistry()) {
    std::unique_ptr<QObject> test = makeTest();
    failures += QTest::qExec(test.get(), argc, argv);
  }
  return failures == 0 ? 0 : 1;
}
