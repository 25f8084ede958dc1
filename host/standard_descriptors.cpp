#include "standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace zavo_host {

void open_standard_descriptors() {
    // the lowest free number is the one open() returns: taken in order, a
    // closed descriptor is filled by its own /dev/null
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        if (open("/dev/null", (fd == 0 ? O_WRONLY : O_RDONLY) | O_NOCTTY) == fd) continue;
        // no /dev/null to hold the number: no file may be opened then (a
        // write to stderr that fails, when it is the one closed, is harmless)
        static const char message[] =
            "zavo: error: cannot open /dev/null for a closed descriptor\n";
        [[maybe_unused]] const ssize_t written = write(2, message, sizeof message - 1);
        std::_Exit(1);
    }
}

}  // namespace zavo_host
