// htmllinkcheck: the window. It works on the folder it is started in.
#include "app/application.h"
#include "app/form1.h"

int main(int argc, char** argv) {
  hlc::Application application(argc, argv);
  hlc::TForm1 Form1;
  Form1.show();
  return application.exec();
}
