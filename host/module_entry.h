// What every entry point of the program's modules (module_loader.h) does
// first and last: it checks that the struct the program handed it is of the
// module's own version before reading it, and lets no C++ exception out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>

namespace zavo_host {

// Whether `call`, a struct that begins with its version and its size (two
// uint32_t, at those offsets in every version), is of `version` and of this
// build's size.
template <typename Call>
bool is_current(const Call &call, std::uint32_t version) {
    return call.version == version && call.size == sizeof(Call);
}

// `work()`'s status, or `failed` with the message of what it threw written
// into `error` (at most `error_size` bytes, NUL included).
template <typename Work>
int without_exceptions(Work work, int failed, char *error, std::size_t error_size) noexcept {
    try {
        return work();
    } catch (const std::exception &e) {
        std::snprintf(error, error_size, "%s", e.what());
    } catch (...) {
        std::snprintf(error, error_size, "an unknown fault");
    }
    return failed;
}

}  // namespace zavo_host
