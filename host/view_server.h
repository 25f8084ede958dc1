// The HTTP server of `zavo view`: the page and the JSON API on the loopback
// address, for the user who started it (view_access.h says who gets in).
#pragma once

#include "view_api.h"

namespace zavo_host {

struct ViewServerOptions {
    int port = 0;  // 0: a free port the system picks
    bool open_browser = true;
};

// Binds 127.0.0.1, prints the page's URL with the session token as the first
// line of stdout, opens it in the user's browser (xdg-open) unless told not
// to, and serves until SIGINT or SIGTERM.  Returns the exit status (0 when
// stopped by a signal); throws HostError if it cannot listen.
int serve_view(ViewApi &api, const ViewServerOptions &options);

// Whether SIGINT or SIGTERM has asked the server to stop, for
// FitOptions::stop: a fit under way then ends within an iteration instead
// of holding the server until it is done.
bool view_stop_requested();

}  // namespace zavo_host
