// SHA-256 of a file's bytes (Nettle), for the result file's record of the
// data it was fitted to.  Nettle rather than OpenSSL's libcrypto: as fast
// within 10 % (1.6 GB/s against 1.8 with the CPU's SHA instructions), and
// the program maps a library of 0.3 MB at each start instead of 4.5 MB,
// which took a millisecond of a one-start fit's 13.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zavo_host {

// The digest as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

}  // namespace zavo_host
