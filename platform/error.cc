/*
 * Builds the program's failure messages as PlatformError values, which these functions return and
 * leave to the caller to throw.
 */
#include "platform/error.h"

#include <string>

namespace hlc {

// utf8_ is made from message_, not from the moved-from parameter, so message_ must stay declared
// before utf8_.
PlatformError::PlatformError(Text message)
    : message_(std::move(message)), utf8_(Utf8FromText(message_)) {}

PlatformError FileOpenError(TextView absolutePath, TextView reason) {
  Text message = u"ファイル ";
  message += absolutePath;
  message += u" は開けません。 ";
  message += reason;
  message += u' ';
  return PlatformError(std::move(message));
}

PlatformError FileTooLargeError(TextView absolutePath) {
  return FileOpenError(absolutePath, u"メモリが足りないため読み込めません");
}

PlatformError IoError(int code) {
  return PlatformError(u"I/O エラー " + TextFromUtf8(std::to_string(code)));
}

PlatformError ListIndexError(long long index) {
  return PlatformError(u"リストのインデックスが範囲を超えています (" +
                       TextFromUtf8(std::to_string(index)) + u")");
}

Text TrimSystemMessage(TextView message) {
  // "Denied.\r\n" becomes "Denied"; a message of only blanks and full stops becomes empty.
  std::size_t end = message.size();
  while (end > 0 && (message[end - 1] <= u' ' || message[end - 1] == u'.')) --end;
  return Text(message.substr(0, end));
}

}  // namespace hlc
