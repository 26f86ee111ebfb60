// htmllinkcheck: the window. It works on the folder it is started in, or on
// the folder named on its command line (what Explorer passes when a folder is
// dropped on the program's icon).
#include <vector>

#include "app/application.h"
#include "app/form1.h"
#include "platform/command_line.h"

int main(int argc, char** argv) {
  hlc::Application application(argc, argv);
  // Qt has taken its own options out of argv by now. On Windows the
  // arguments come from the wide command line, which still holds them: the
  // folder is the last argument, when argv says there is one of ours.
  std::vector<hlc::Text> arguments;
  if (argc > 1) arguments = hlc::CommandLineArguments(argc, argv);
  hlc::TForm1 Form1;
  Form1.show();
  if (!arguments.empty()) Form1.OpenFolder(arguments.back());
  return application.exec();
}
