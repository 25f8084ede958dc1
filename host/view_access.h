// Who may talk to `zavo view`'s server: the user who started it, and only
// through the loopback address.  The server binds 127.0.0.1 alone; beyond
// that, every request must carry the per-run token that the printed URL
// holds, and name the server by its loopback address in its Host header, so
// that a page of another origin can neither read nor drive the session (a
// name that some DNS answer points at 127.0.0.1 gets nothing).
#pragma once

#include <string>
#include <string_view>

namespace zavo_host {

// 128 random bits from the kernel (getrandom), as 32 lower-case hex digits.
// Throws HostError if the kernel gives none.
std::string random_token();

// Whether a Host header names this server: "127.0.0.1:PORT" or
// "localhost:PORT" (the name in any letter case), nothing else.
bool host_allowed(std::string_view host, int port);

// Compares a presented token with the session's in time that depends on
// the lengths only.
bool token_matches(std::string_view presented, std::string_view token);

// The value of cookie `name` in a Cookie header ("a=1; b=2"), or empty.
std::string_view cookie_value(std::string_view header, std::string_view name);

}  // namespace zavo_host
