// Whether what was written to standard output is out: the C++ stream and
// stdio beneath it flushed without an error (a full disk, /dev/full, a
// closed pipe), which a command never reports as success.
#pragma once

#include <cstdio>
#include <iostream>

namespace zavo_host {

inline bool standard_output_written() {
    std::cout.flush();
    return std::cout && std::fflush(stdout) == 0 && !std::ferror(stdout);
}

}  // namespace zavo_host
