#include <unicode/uidna.h>

#include <algorithm>

#include "external/host_name.h"

namespace hlc::external {

std::string AsciiHostName(const std::string& host) {
  if (std::all_of(host.begin(), host.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return host;
  }
  UErrorCode status = U_ZERO_ERROR;
  UIDNA* idna = uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_ASCII, &status);
  if (U_FAILURE(status)) return {};
  std::string out(host.size() * 4 + 64, '\0');
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  const int32_t length = uidna_nameToASCII_UTF8(idna, host.data(), static_cast<int32_t>(host.size()),
                                                out.data(), static_cast<int32_t>(out.size()), &info,
                                                &status);
  uidna_close(idna);
  if (U_FAILURE(status) || info.errors != 0 || length <= 0 ||
      length > static_cast<int32_t>(out.size())) {
    return {};
  }
  out.resize(static_cast<std::size_t>(length));
  return out;
}

}  // namespace hlc::external
