// The runner's two forms of output.
#pragma once

#include <ostream>
#include <string>

#include "cli/runner.h"

namespace hlc::cli {

/// One JSON object with the lists; texts as UTF-8, a listed name's "\" byte
/// as "\", any other lone surrogate as a \u escape. The server warnings are
/// put together on `threads` threads (0: as many as the process may run on).
void WriteJson(const Outcome& outcome, bool withSearch, std::ostream& out, unsigned threads = 0);

/// A readable report under the window's captions, with counts.
void WritePlain(const Outcome& outcome, bool withSearch, std::ostream& out);

/// One link to another site as a row of the "externalLinks" list: what
/// became of it and every place, after `text`.
void AppendJsonExternalLink(const external::ExternalLink& link, std::string& text);

/// `text` for a plain report, as ShownName shows it, in UTF-8; a control
/// character (a page may hold any) is written as "\x1B" rather than sent
/// to the terminal, where it could move the cursor, retitle the window or
/// hide the rows around it.
std::string PrintedText(TextView text);

/// `text` as a JSON string literal, quotes included, as ShownName shows it.
std::string JsonString(TextView text);
/// The same, after `out`.
void AppendJsonString(TextView text, std::string& out);

}  // namespace hlc::cli
