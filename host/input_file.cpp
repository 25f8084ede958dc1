#include "input_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "errors.h"

namespace zavo_host {

std::string read_whole_file(const std::string &path) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        throw FileError(path + ": is a directory, not a file", EISDIR, path);
    const auto cannot_read = [&path] {
        const int error = errno;
        return FileError(path + ": cannot read: " + std::strerror(error), error, path);
    };
    std::ifstream stream(path, std::ios::binary);
    if (!stream) throw cannot_read();
    std::ostringstream content;
    content << stream.rdbuf();
    if (stream.bad()) throw cannot_read();
    return content.str();
}

}  // namespace zavo_host
