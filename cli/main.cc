#include <iostream>

#include "cli/arguments.h"
#include "cli/runner.h"
#include "platform/command_line.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  hlc::PrepareConsoleForUtf8();
  // The results stay until the process ends, which gives their memory back
  // at once.
  static auto* const results = new std::unique_ptr<hlc::cli::Outcome>;
  int status =
      hlc::cli::Main(hlc::cli::ArgumentsOf(argc, argv), std::cout, std::cerr, results);
  std::cout.flush();
  return status;
}
