/*
 * Reads a file's bytes unchanged into a string, turning failures into HostError.
 */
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
    // Opening a directory as a stream can succeed on some platforms, so it is refused first; a
    // failed stat is left for the open below to report.
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        throw HostError(path + ": is a directory, not a file");
    std::ifstream stream(path, std::ios::binary);
    if (!stream) throw HostError(path + ": cannot read: " + std::strerror(errno));
    std::ostringstream content;
    content << stream.rdbuf();
    if (stream.bad()) throw HostError(path + ": cannot read: " + std::strerror(errno));
    return content.str();
}

}  // namespace zavo_host
