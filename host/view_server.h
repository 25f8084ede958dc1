// The HTTP server of `zavo view`: the page and the JSON API on the loopback
// address, for the user who started it (view_access.h says who gets in).
// It is a module of the program (view.so, module_loader.h), which brings the
// HTTP library and its TLS and compression libraries only to this command.
//
// The program hands the module its request handlers as callbacks, so that
// the module needs none of the program's symbols; no C++ exception crosses
// between them in either direction.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "api_reply.h"

namespace zavo_host {

// Changed whenever ViewServerCalls changes, so that a module of another build
// refuses the call instead of reading it wrong.
inline constexpr std::uint32_t kViewServerVersion = 1;

// Filled by the program and read by the module, for the call's duration.
struct ViewServerCalls {
    // first, and in every version: what the module checks before reading on
    std::uint32_t version = kViewServerVersion;
    std::uint32_t size = sizeof(ViewServerCalls);

    int port = 0;  // 0: a free port the system picks
    bool open_browser = true;
    // the API's handlers (view_api.h); each catches what it throws and is
    // safe to call from several threads
    std::function<ApiReply()> session;
    std::function<ApiReply(std::string_view body)> evaluate, fit, auto_start;
    // set when SIGINT or SIGTERM asks the server to stop, so that a fit under
    // way (FitOptions::stop) ends within an iteration instead of holding it
    std::atomic<bool> *stop = nullptr;
};

// What zavo_serve_view returns.
enum ViewServerStatus : int {
    kViewServed = 0,  // stopped by SIGINT or SIGTERM
    kViewFailed = 1,  // could not serve; `error` says why
    kViewStale = 2,   // `calls` is of another version; nothing else was read
};

}  // namespace zavo_host

// The module's entry point.  Binds 127.0.0.1, prints the page's URL with the
// session token as the first line of stdout, opens it in the user's browser
// (xdg-open) unless told not to, and serves until SIGINT or SIGTERM, which
// the caller has blocked in every thread (SignalsBlocked, interrupt.h).  On
// failure writes a message of at most `error_size` bytes, NUL included.
extern "C" int zavo_serve_view(const zavo_host::ViewServerCalls *calls, char *error,
                               std::size_t error_size);
