// Outputs appear whole or not at all, and never replace what is not a
// regular file:
//   - a regular file (or a name not yet taken) is written to a temporary file
//     beside it and renamed over it once complete;
//   - a symbolic link is followed to its target, which is written as above,
//     so that the link stays a link;
//   - a character device, a FIFO or a socket is written in place once the
//     content is complete, never renamed over;
//   - a descriptor's link (/dev/stdout, /dev/fd/3) is written in place
//     through the descriptor the program was given, at its offset and with
//     its flags, whatever it has open (a file a shell's >> appends to keeps
//     what it held);
//   - "-" is standard output, written once the content is complete.
// Content that is not written in the destination's directory waits in a
// temporary file in the system's temporary directory.  A signal removes every
// temporary file (interrupt.h).
#pragma once

#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "errors.h"

namespace zavo_host {

// Where an output goes, its symbolic links followed.
struct OutputTarget {
    enum class Kind { replace, in_place, standard_output } kind = Kind::replace;
    std::string path;     // the file written or renamed over ("-" for standard output)
    int descriptor = -1;  // in place: the open descriptor written, -1 to open `path`
};

// Throws HostError for a destination that is a directory, a loop of links,
// or in a directory that does not exist.
OutputTarget resolve_output(const std::string &destination);

// Where an output's warning goes (a temporary file it could not remove):
// by default the program's stderr, as "zavo: warning: MESSAGE"; the Python
// module gives it to Python's warnings instead.  Called from the
// destructor: it must not throw.
using OutputWarning = std::function<void(const std::string &message)>;
void warn_on_stderr(const std::string &message);

class OutputFile {
   public:
    // Creates the temporary file; throws HostError if it cannot.
    explicit OutputFile(std::string destination, OutputWarning warn = warn_on_stderr);
    // Removes the temporary file unless commit() has renamed it.
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // Where to write meanwhile.
    const std::string &temporary_path() const { return temporary_; }
    // The destination as given; its extension names a plot's format.
    const std::string &destination() const { return destination_; }
    // Writes `content` into the temporary file; throws HostError on failure.
    void write(const std::string &content) const;
    // Streams what `produce` writes into the temporary file, for outputs too
    // large to build in memory; throws HostError on failure.
    void write(const std::function<void(std::ostream &)> &produce) const;
    // The temporary file open for content written in pieces as work goes on
    // (a series' entries as its fits end); commit() checks and closes it.
    std::ostream &stream();
    // Called after each piece written to stream(): keeps the reason of a
    // write that failed, for commit() to give, and starts writing to the
    // disk what the stream took since the last call once that is a
    // megabyte, without waiting for it.  Renaming a file over another makes
    // ext4 write the new one first, all at once: 8 ms for a series' 12 MB of
    // results, at the end where nothing else goes on; written back as it
    // grows, the rename takes 3.
    void piece_written();
    // Puts the content in place: renames the temporary file over the target,
    // or copies it into the target or to standard output; throws HostError
    // on failure.
    void commit();

   private:
    std::string destination_;
    OutputWarning warn_;
    OutputTarget target_;
    std::string temporary_;
    int slot_ = -1;  // the temporary file's place among those a signal removes
    std::unique_ptr<std::ofstream> stream_;
    int fd_ = -1;                 // the temporary file, for piece_written
    long long written_back_ = 0;  // how much of it piece_written has sent
    int error_ = 0;               // the errno of the stream's first failed write
    bool committed_ = false;

    void write_back(long long from, long long length) const;
    HostError cannot_write(int error) const;
    // Removes the temporary file; one that cannot be removed (its directory
    // made read-only meanwhile) is named in a warning, as `left` ("a copy of
    // the output", "half-written"), not left for the user to find.
    void remove_temporary(const char *left) const;
};

// Writes `content` to `destination` through an OutputFile.
void write_file_atomically(const std::string &destination, const std::string &content,
                           const OutputWarning &warn = warn_on_stderr);
void write_file_atomically(const std::string &destination,
                           const std::function<void(std::ostream &)> &produce,
                           const OutputWarning &warn = warn_on_stderr);

}  // namespace zavo_host
