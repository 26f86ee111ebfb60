// The runner on a whole site (--site): every folder under the top, one
// report.
#pragma once

#include <memory>
#include <ostream>

#include "cli/runner.h"
#include "site_check/site_check.h"

namespace hlc::cli {

/// The site check that `options` ask for (`options.site`): the top is the
/// folder argument, else the current folder. Fails with PlatformError only
/// when the top is not a folder that can be listed. `held`: as CheckSite
/// takes it.
SiteReport RunSite(const Options& options, std::shared_ptr<const void>* held = nullptr);

/// Main's course with --site: the report on `out`, what could not be read
/// on `err`, the exit status back; the results left in `keep` when given.
int SiteMain(const Options& options, std::ostream& out, std::ostream& err,
             std::unique_ptr<Outcome>* keep);

}  // namespace hlc::cli
