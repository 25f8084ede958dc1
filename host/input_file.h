// Reading the files the host is given.
#pragma once

#include <string>

namespace zavo_host {

// The whole content of a file; throws HostError naming it if it cannot be
// read or is a directory.
std::string read_whole_file(const std::string &path);

}  // namespace zavo_host
