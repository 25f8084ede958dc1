// Outputs appear whole or not at all: each is written to a temporary file
// beside its destination and renamed over it once complete.
#pragma once

#include <functional>
#include <ostream>
#include <string>

namespace zavo_host {

class OutputFile {
   public:
    // Creates the temporary file; throws HostError if the directory is not writable.
    explicit OutputFile(std::string destination);
    // Removes the temporary file unless commit() has renamed it.
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // Where to write meanwhile.
    const std::string &temporary_path() const { return temporary_; }
    const std::string &destination() const { return destination_; }
    // Writes `content` into the temporary file; throws HostError on failure.
    void write(const std::string &content) const;
    // Streams what `produce` writes into the temporary file, for outputs too
    // large to build in memory; throws HostError on failure.
    void write(const std::function<void(std::ostream &)> &produce) const;
    // Renames the temporary file to the destination; throws HostError on failure.
    void commit();

   private:
    std::string destination_;
    std::string temporary_;
    bool committed_ = false;
};

// Writes `content` to `destination` through an OutputFile.
void write_file_atomically(const std::string &destination, const std::string &content);
void write_file_atomically(const std::string &destination,
                           const std::function<void(std::ostream &)> &produce);

}  // namespace zavo_host
