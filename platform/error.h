// The one failure type of the program. It carries the message the user sees
// in the error box (or the runner prints); every layer raises it, none catches
// it on the way up.
#pragma once

#include <exception>
#include <string>

#include "platform/text.h"

namespace hlc {

class PlatformError : public std::exception {
 public:
  explicit PlatformError(Text message);
  const Text& message() const { return message_; }
  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  Text message_;
  std::string utf8_;
};

/// "ファイル %s は開けません。 %s " with the absolute path and the system's reason.
PlatformError FileOpenError(TextView absolutePath, TextView reason);
/// The file-open error for a file whose bytes, or their text, do not fit in
/// the memory that is left.
PlatformError FileTooLargeError(TextView absolutePath);

/// What the user is told when a step runs out of memory on the way.
inline constexpr char16_t kOutOfMemoryMessage[] =
    u"メモリが足りないため、処理を最後まで続けられませんでした。";

/// "I/O エラー %d".
PlatformError IoError(int code);
/// "リストのインデックスが範囲を超えています (%d)".
PlatformError ListIndexError(long long index);

/// The system's text for an error, trimmed at the end of blanks, control
/// characters and full stops, as the file-open message wants it.
Text TrimSystemMessage(TextView message);

}  // namespace hlc
