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
  // Main says so when its report cannot be written; this is for what is
  // left to the last flush.
  if (!std::cout.flush() && status != 2) {
    std::cerr << "htmllinkcheck-cli: 結果を書き出せません。\n";
    return 2;
  }
  return status;
}
