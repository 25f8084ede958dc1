// `zavo view`'s server as the command runs it: the module of the HTTP server
// (view_server.h) loaded and handed the API's handlers.
#pragma once

#include "view_api.h"

namespace zavo_host {

struct ViewServerOptions {
    int port = 0;  // 0: a free port the system picks
    bool open_browser = true;
};

// Serves `api` until SIGINT or SIGTERM (view_server.h says how) and returns
// the exit status, 0 when stopped by a signal; throws HostError if the
// module cannot be loaded or the server cannot listen.
int serve_view(ViewApi &api, const ViewServerOptions &options);

// Whether SIGINT or SIGTERM has asked the server to stop, for
// FitOptions::stop: a fit under way then ends within an iteration instead
// of holding the server until it is done.
bool view_stop_requested();

}  // namespace zavo_host
