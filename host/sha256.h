// SHA-256 of a file's bytes (OpenSSL's EVP interface), for the result file's
// record of the data it was fitted to.
#pragma once

#include <string>
#include <string_view>

namespace zavo_host {

// The digest as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

}  // namespace zavo_host
