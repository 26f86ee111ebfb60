// Runs every window test class in one program, under the program's own
// application object (title, Japanese Qt texts).
#include <QTest>

#include "app/application.h"
#include "app/window_tests.h"

namespace hlc::testing {

std::vector<TestFactory>& WindowTestRegistry() {
  static std::vector<TestFactory> registry;
  return registry;
}

}  // namespace hlc::testing

int main(int argc, char** argv) {
  hlc::OffscreenScreens screens(hlc::testing::TestScreens());
  hlc::Application application(argc, argv);
  int failures = 0;
  for (auto& makeTest : hlc::testing::WindowTestRegistry()) {
    std::unique_ptr<QObject> test = makeTest();
    failures += QTest::qExec(test.get(), argc, argv);
  }
  return failures == 0 ? 0 : 1;
}
