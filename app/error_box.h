// The application's default error box: the one place where a failure that no
// handler catches is shown. Every entry from Qt into the program's own code
// runs through RunReportingFailures, so no exception crosses the event loop.
#pragma once

#include <functional>

#include <QString>

namespace hlc {

/// Error icon, one OK button, the application's title as caption.
void ShowErrorBox(const QString& message);

/// Puts `handler` in the box's place (the tests record the message instead of
/// waiting for a click); an empty handler brings the box back.
using ErrorBoxHandler = std::function<void(const QString& message)>;
void SetErrorBoxHandler(ErrorBoxHandler handler);

/// Runs `work`; a failure ends it there and its message goes to the box.
void RunReportingFailures(const std::function<void()>& work);

}  // namespace hlc
