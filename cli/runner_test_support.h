// The runner run in-process, for the runner's tests.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "cli/runner.h"
#include "test_support/temp_folder.h"

namespace hlc::cli::testing {

struct Result {
  int status;
  std::string out, err;
};

/// Main with `arguments`; the current directory is put back afterwards.
inline Result RunCli(const std::vector<Text>& arguments) {
  hlc::testing::CurrentDirectoryGuard guard;
  std::ostringstream out, err;
  const int status = Main(arguments, out, err);
  return {status, out.str(), err.str()};
}

}  // namespace hlc::cli::testing
