#include "output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "errors.h"

namespace zavo_host {

OutputFile::OutputFile(std::string destination) : destination_(std::move(destination)) {
    std::string pattern = destination_ + ".tmp-XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd < 0)
        throw HostError(destination_ + ": cannot create the output: " + std::strerror(errno));
    // mkstemp creates the file for the owner alone; give it the usual mode
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);
    temporary_ = pattern;
}

OutputFile::~OutputFile() {
    if (!committed_) std::remove(temporary_.c_str());
}

void OutputFile::commit() {
    if (std::rename(temporary_.c_str(), destination_.c_str()) != 0)
        throw HostError(destination_ + ": cannot write the output: " + std::strerror(errno));
    committed_ = true;
}

void OutputFile::write(const std::string &content) const {
    std::ofstream stream(temporary_, std::ios::binary | std::ios::trunc);
    stream << content;
    stream.flush();
    if (!stream) throw HostError(destination_ + ": cannot write the output");
}

void write_file_atomically(const std::string &destination, const std::string &content) {
    OutputFile out(destination);
    out.write(content);
    out.commit();
}

std::string read_whole_file(const std::string &path) {
    struct stat st;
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
