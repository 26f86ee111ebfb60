#include <windows.h>

#include <algorithm>

#include "external/host_name.h"
#include "platform/text.h"

namespace hlc::external {

std::string AsciiHostName(const std::string& host) {
  if (std::all_of(host.begin(), host.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return host;
  }
  const Text text = TextFromUtf8(host);
  const std::wstring wide(text.begin(), text.end());
  wchar_t out[256];
  const int length = IdnToAscii(0, wide.c_str(), static_cast<int>(wide.size()), out, 256);
  if (length <= 0) return {};
  std::string ascii;
  for (int i = 0; i < length; ++i) {
    if (out[i] >= 0x80) return {};
    ascii += static_cast<char>(out[i]);
  }
  return ascii;
}

}  // namespace hlc::external
