#include <iostream>

#include "cli/runner.h"
#include "platform/command_line.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  hlc::PrepareConsoleForUtf8();
  int status = hlc::cli::Main(hlc::CommandLineArguments(argc, argv), std::cout, std::cerr);
  std::cout.flush();
  return status;
}
