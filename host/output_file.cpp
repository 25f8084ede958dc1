#include "output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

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
    write([&content](std::ostream &stream) { stream << content; });
}

void OutputFile::write(const std::function<void(std::ostream &)> &produce) const {
    std::ofstream stream(temporary_, std::ios::binary | std::ios::trunc);
    produce(stream);
    stream.flush();
    if (!stream) throw HostError(destination_ + ": cannot write the output");
}

void write_file_atomically(const std::string &destination, const std::string &content) {
    OutputFile out(destination);
    out.write(content);
    out.commit();
}

void write_file_atomically(const std::string &destination,
                           const std::function<void(std::ostream &)> &produce) {
    OutputFile out(destination);
    out.write(produce);
    out.commit();
}

}  // namespace zavo_host
