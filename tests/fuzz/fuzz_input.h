// Reading a fuzzer's bytes as the fields of a call: fixed-width values in
// host byte order, one after the other; a field past the end of the input
// reads as zero bytes, so every input, however short, is a whole call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

// A finding of a fuzz target's own checks: says which and aborts, which
// libFuzzer reports (and saves) like a crash.
#define FUZZ_CHECK(cond, what)                                            \
    do {                                                                  \
        if (!(cond)) {                                                    \
            std::fprintf(stderr, "check failed: %s (%s)\n", what, #cond); \
            std::abort();                                                 \
        }                                                                 \
    } while (0)

namespace zavo_fuzz {

class Input {
   public:
    Input(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}

    template <typename T>
    T take() {
        unsigned char bytes[sizeof(T)] = {};
        const std::size_t n = size_ < sizeof(T) ? size_ : sizeof(T);
        if (n != 0) std::memcpy(bytes, data_, n);
        data_ += n;
        size_ -= n;
        T value;
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }

    std::size_t remaining() const { return size_; }

   private:
    const std::uint8_t *data_;
    std::size_t size_;
};

// Compares doubles bit by bit: NaN payloads and the sign of zero count.
inline bool same_bits(const double *a, const double *b, std::size_t n) {
    // an empty array may come as a null pointer, which memcmp must not see
    return n == 0 || std::memcmp(a, b, n * sizeof(double)) == 0;
}

// `text` with each CRLF line end made LF; a lone CR stays.
inline std::string lf_line_ends(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

}  // namespace zavo_fuzz
