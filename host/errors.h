// The host's errors.  InputError is bad input: which file, where in it, what
// is wrong; readers return an Expected<T> instead of printing or exiting, so
// that they are pure functions of their input bytes.  HostError is thrown by
// the parts that touch the system (files, the plug-in) and caught in main.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

namespace zavo_host {

struct InputError {
    std::string file;
    std::size_t line = 0;    // 1-based; 0 when the fault has no line
    std::size_t column = 0;  // 1-based; 0 when the fault has no column
    std::string message;

    // "file:line:column: message", leaving out what is unknown (the
    // message alone where nothing is known of where).
    std::string to_string() const;
};

// A value or the error that prevented it.
template <typename T>
class Expected {
   public:
    Expected(T value) : content_(std::move(value)) {}
    Expected(InputError error) : content_(std::move(error)) {}

    bool ok() const { return content_.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T &value() const & { return std::get<0>(content_); }
    T &&value() && { return std::get<0>(std::move(content_)); }
    const InputError &error() const { return std::get<1>(content_); }

   private:
    std::variant<T, InputError> content_;
};

// A command line that cannot be carried out as given (exit status 2), found
// after CLI11 has parsed it.
class UsageError : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
};

class HostError : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
    explicit HostError(const InputError &error) : std::runtime_error(error.to_string()) {}
};

// A file the system would not let the host read or create: the message as
// any HostError's, with the errno the system gave and the file's path, for a
// caller that tells the causes apart (the Python module's OSError).
class FileError : public HostError {
   public:
    FileError(const std::string &message, int error_number, std::string path)
        : HostError(message), error_number_(error_number), path_(std::move(path)) {}
    int error_number() const { return error_number_; }
    const std::string &path() const { return path_; }

   private:
    int error_number_;
    std::string path_;
};

}  // namespace zavo_host
