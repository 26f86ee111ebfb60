// Runs every window test class in one program, under the program's own
// application object (title, Japanese Qt texts).
#include <QTest>

#include <filesystem>

#include "app/application.h"
#include "app/site_guard.h"
#include "platform/file_system.h"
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
  // The tests' folders lie in the system's temporary folder: taken for the
  // home folder, it ends the search for a site's top there, so that a stray
  // page of another program never makes the temporary folder a site.
  const std::u8string temp =
      std::filesystem::canonical(std::filesystem::temp_directory_path()).u8string();
  hlc::SetGuardHomeFolder(hlc::ToSystemSeparators(hlc::TextFromUtf8(
      std::string_view(reinterpret_cast<const char*>(temp.data()), temp.size()))));
  int failures = 0;
  for (auto& makeTest : hlc::testing::WindowTestRegistry()) {
    std::unique_ptr<QObject> test = makeTest();
    failures += QTest::qExec(test.get(), argc, argv);
  }
  return failures == 0 ? 0 : 1;
}
