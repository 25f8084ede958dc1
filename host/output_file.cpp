#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "errors.h"
#include "interrupt.h"

namespace zavo_host {
namespace {

namespace fs = std::filesystem;

// "a/b.csv" gives "a", "b.csv" gives "." and "/b.csv" gives "/", where a plain cut would leave an
// empty string.
std::string directory_of(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Copies the file at `from` to the open descriptor `fd`.
bool copy_to(const std::string &from, int fd) {
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    char buffer[1 << 16];
    bool ok = true;
    for (;;) {
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        // write may accept fewer bytes than it was offered, so the rest is offered again from
        // `done` until the block is out.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(fd, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok) break;
    }
    close(in);
    return ok;
}

// The temporary file beside `path`: its name followed by ".tmp-XXXXXX", the
// name cut short (at a character) where a name or path that long could not
// be made, so that a target whose own name is as long as the directory
// allows is still written.
std::string temporary_pattern(const std::string &path) {
    static const std::string suffix = ".tmp-XXXXXX";
    const std::string dir = directory_of(path);
    const std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const long name_max = pathconf(dir.c_str(), _PC_NAME_MAX);
    std::size_t keep =
        (name_max > 0 ? static_cast<std::size_t>(name_max) : NAME_MAX) - suffix.size();
    const std::size_t head = path.size() - name.size();
    if (head + suffix.size() + 1 < PATH_MAX)
        keep = std::min(keep, PATH_MAX - 1 - head - suffix.size());
    if (name.size() > keep) {
        // not within a UTF-8 character
        while (keep > 1 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
        name.resize(keep);
    }
    return path.substr(0, head) + name + suffix;
}

// The descriptor a link of /proc/self/fd (or /dev/fd, /proc/PID/fd of this
// process) stands for, if it is open; -1 for any other path.
int descriptor_of(const std::string &link) {
    const fs::path p(link);
    const std::string dir = p.parent_path().lexically_normal().string();
    const std::string name = p.filename().string();
    if (dir != "/proc/self/fd" && dir != "/dev/fd" &&
        dir != "/proc/" + std::to_string(getpid()) + "/fd")
        return -1;
    if (name.empty() || name.size() > 9 ||
        name.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    const int fd = std::atoi(name.c_str());
    return fcntl(fd, F_GETFD) != -1 ? fd : -1;
}

}  // namespace

OutputTarget resolve_output(const std::string &destination) {
    if (destination == "-") return {OutputTarget::Kind::standard_output, "-"};
    std::string path = destination;
    // follow the links of the last component; a link's target is relative to its directory
    for (int hops = 0;; ++hops) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        if (hops == 40) throw HostError(destination + ": too many levels of symbolic links");
        // a descriptor's link: the file it has open is not replaced (a
        // shell's >> would lose what it appends to), but written through it
        if (const int fd = descriptor_of(path); fd >= 0)
            return {OutputTarget::Kind::in_place, path, fd};
        std::error_code ec;
        const fs::path target = fs::read_symlink(path, ec);
        if (ec) throw HostError(destination + ": cannot read the link: " + ec.message());
        std::string next = target.is_absolute() ? target.string()
                                                : (fs::path(directory_of(path)) / target).string();
        // a descriptor's link (/dev/stdout into a pipe: "pipe:[1234]") names
        // no file, yet opening it opens what it stands for
        struct stat opened;
        if (lstat(next.c_str(), &st) != 0 && stat(path.c_str(), &opened) == 0 &&
            !S_ISREG(opened.st_mode) && !S_ISDIR(opened.st_mode))
            return {OutputTarget::Kind::in_place, path};
        path = std::move(next);
    }
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            throw FileError(destination + ": is a directory", EISDIR, destination);
        if (!S_ISREG(st.st_mode)) return {OutputTarget::Kind::in_place, path};
    }
    return {OutputTarget::Kind::replace, path};
}

void warn_on_stderr(const std::string &message) {
    std::cerr << "zavo: warning: " << message << "\n";
}

OutputFile::OutputFile(std::string destination, OutputWarning warn)
    : destination_(std::move(destination)),
      warn_(std::move(warn)),
      target_(resolve_output(destination_)) {
    std::string pattern;
    // the file replaced keeps its permissions; one the user may not write
    // is not replaced, as a shell's > would not write it
    mode_t mask = umask(0);
    umask(mask);
    mode_t mode = 0666 & ~mask;
    struct stat st;
    if (target_.kind == OutputTarget::Kind::replace && stat(target_.path.c_str(), &st) == 0) {
        if (access(target_.path.c_str(), W_OK) != 0) {
            const int error = errno;
            throw FileError(destination_ + ": cannot write to it: " + std::strerror(error), error,
                            destination_);
        }
        mode = st.st_mode & 0777;
    }
    if (target_.kind == OutputTarget::Kind::replace) {
        pattern = temporary_pattern(target_.path);
    } else {
        std::error_code ec;
        const fs::path dir = fs::temp_directory_path(ec);
        pattern = (ec ? fs::path("/tmp") : dir).string() + "/zavo-output-XXXXXX";
    }
    // no signal between the file's creation and its registration
    {
        SignalsBlocked blocked;
        const int fd = mkstemp(pattern.data());
        if (fd < 0) {
            const int error = errno;
            throw FileError(destination_ + ": cannot create the output: " + std::strerror(error),
                            error, destination_);
        }
        try {
            slot_ = register_temporary(pattern);
        } catch (...) {
            close(fd);
            unlink(pattern.c_str());
            throw;
        }
        // mkstemp creates the file for the owner alone; give it the usual
        // mode, or that of the file it replaces
        fchmod(fd, mode);
        close(fd);
    }
    temporary_ = pattern;
}

OutputFile::~OutputFile() {
    stream_.reset();
    if (fd_ >= 0) close(fd_);
    if (!committed_) remove_temporary("half-written");
    unregister_temporary(slot_);
}

void OutputFile::remove_temporary(const char *left) const {
    if (std::remove(temporary_.c_str()) != 0 && errno != ENOENT) {
        const int error = errno;
        warn_(temporary_ + " is left, " + left + ": cannot remove it: " + std::strerror(error));
    }
}

HostError OutputFile::cannot_write(int error) const {
    return HostError(destination_ + ": cannot write the output" +
                     (error != 0 ? std::string(": ") + std::strerror(error) : std::string()));
}

void OutputFile::commit() {
    if (stream_) {
        // what the stream held last goes to the disk with the rest: the
        // rename then finds nothing to write (piece_written)
        errno = 0;
        if (written_back_ > 0 && stream_->flush()) write_back(0, 0);
        if (!*stream_ && error_ == 0) error_ = errno;
        stream_->close();
        const bool failed = stream_->fail();
        if (failed && error_ == 0) error_ = errno;
        stream_.reset();
        if (failed) throw cannot_write(error_);
    }
    const std::string &target = target_.path;
    if (target_.kind == OutputTarget::Kind::replace) {
        if (std::rename(temporary_.c_str(), target.c_str()) != 0)
            throw HostError(destination_ + ": cannot write the output: " + std::strerror(errno));
    } else {
        const bool to_stdout = target_.kind == OutputTarget::Kind::standard_output;
        std::fflush(stdout);
        const bool given = to_stdout || target_.descriptor >= 0;
        const int fd = to_stdout                 ? STDOUT_FILENO
                       : target_.descriptor >= 0 ? target_.descriptor
                                                 : open(target.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            throw HostError(destination_ + ": cannot write the output: " + std::strerror(errno));
        const bool ok = copy_to(temporary_, fd);
        const int error = errno;
        if (!given) close(fd);
        if (!ok)
            throw HostError((to_stdout ? std::string("standard output") : destination_) +
                            ": cannot write the output: " + std::strerror(error));
        remove_temporary("a copy of the output");
    }
    committed_ = true;
}

void OutputFile::write(const std::string &content) const {
    write([&content](std::ostream &stream) { stream << content; });
}

void OutputFile::write(const std::function<void(std::ostream &)> &produce) const {
    std::ofstream stream(temporary_, std::ios::binary | std::ios::trunc);
    errno = 0;
    produce(stream);
    stream.flush();
    if (!stream) throw cannot_write(errno);
}

void OutputFile::write_back(long long from, long long length) const {
#ifdef SYNC_FILE_RANGE_WRITE
    // only a request to start writing: an error (a file system that cannot)
    // leaves the writing to the kernel's own time, as without it
    (void)sync_file_range(fd_, from, length, SYNC_FILE_RANGE_WRITE);
#else
    (void)from;
    (void)length;
#endif
}

void OutputFile::piece_written() {
    constexpr long long kStep = 1 << 20;
    if (!stream_) return;
    // the write that failed was the last one: its errno says why
    if (!*stream_ && error_ == 0) error_ = errno != 0 ? errno : EIO;
    // content copied to its destination at the end gains nothing by it
    if (!*stream_ || target_.kind != OutputTarget::Kind::replace) return;
    const long long at = stream_->tellp();
    if (at - written_back_ < kStep) return;
    // a descriptor of its own, opened for the one large file that needs it,
    // not for each of a series' many small ones
    if (fd_ < 0) fd_ = open(temporary_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) return;
    write_back(written_back_, at - written_back_);
    written_back_ = at;
}

std::ostream &OutputFile::stream() {
    if (!stream_) {
        stream_ = std::make_unique<std::ofstream>(temporary_, std::ios::binary | std::ios::trunc);
        if (!*stream_) throw cannot_write(errno);
    }
    return *stream_;
}

void write_file_atomically(const std::string &destination, const std::string &content,
                           const OutputWarning &warn) {
    OutputFile out(destination, warn);
    out.write(content);
    out.commit();
}

void write_file_atomically(const std::string &destination,
                           const std::function<void(std::ostream &)> &produce,
                           const OutputWarning &warn) {
    OutputFile out(destination, warn);
    out.write(produce);
    out.commit();
}

}  // namespace zavo_host
