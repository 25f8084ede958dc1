/*
 * Provides the checks for access to a local session: a fresh random token, a comparison of a
 * presented token with the expected one, a test of the host name and port, and a lookup in a
 * cookie header. The functions share no state.
 */
#include "view_access.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "errors.h"

namespace zavo_host {
namespace {

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::string random_token() {
    unsigned char bytes[16];
    std::size_t have = 0;
    while (have < sizeof bytes) {
        // getrandom may be interrupted or return fewer bytes than asked, so the loop goes on until
        // all 16 are there; they make 32 digits.
        const ssize_t got = getrandom(bytes + have, sizeof bytes - have, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw HostError(std::string("no random bytes for the session token: ") +
                            std::strerror(errno));
        }
        have += static_cast<std::size_t>(got);
    }
    static const char digits[] = "0123456789abcdef";
    std::string token;
    for (unsigned char b : bytes) {
        token += digits[b >> 4];
        token += digits[b & 15];
    }
    return token;
}

bool host_allowed(std::string_view host, int port) {
    const std::string suffix = ":" + std::to_string(port);
    // The port is required, and a bare ":8080" has no name before it and is refused. For port
    // 8080, "LocalHost:8080" passes while "localhost" does not.
    if (host.size() <= suffix.size() || host.substr(host.size() - suffix.size()) != suffix)
        return false;
    const std::string_view name = host.substr(0, host.size() - suffix.size());
    return name == "127.0.0.1" || equal_ignoring_case(name, "localhost");
}

bool token_matches(std::string_view presented, std::string_view token) {
    // An empty token matches nothing, not even an empty presented one.
    if (presented.size() != token.size() || token.empty()) return false;
    // Differences are gathered over the whole length instead of returning at the first, so the
    // time taken does not show how many leading characters agree.
    unsigned char differ = 0;
    for (std::size_t i = 0; i < token.size(); ++i)
        differ |= static_cast<unsigned char>(presented[i] ^ token[i]);
    return differ == 0;
}

// The result points into header, so it is valid only as long as that text. The first pair with the
// name wins and is split at its first '=': "k=x=y" gives "x=y". A missing name and an empty value
// both give an empty view.
std::string_view cookie_value(std::string_view header, std::string_view name) {
    while (!header.empty()) {
        const std::size_t end = header.find(';');
        const std::string_view pair = trimmed(header.substr(0, end));
        const std::size_t eq = pair.find('=');
        if (eq != std::string_view::npos && trimmed(pair.substr(0, eq)) == name)
            return trimmed(pair.substr(eq + 1));
        if (end == std::string_view::npos) break;
        header.remove_prefix(end + 1);
    }
    return {};
}

}  // namespace zavo_host
