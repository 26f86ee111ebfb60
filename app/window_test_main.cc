// Runs every window test class in one program, under the program's own
// application object (title, Japanese Qt texts).
#include <QTemporaryDir>
#include <QTest>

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
  QTemporaryDir screens;
  hlc::testing::UseTestScreens(screens);
  hlc::Application application(argc, argv);
  int failures = 0;
  for (auto& makeTest : hlc::testing::WindowTestRegistry()) {
    std::unique_ptr<QObject> test = makeTest();
    failures += QTest::qExec(test.get(), argc, argv);
  }
  return failures == 0 ? 0 : 1;
}
