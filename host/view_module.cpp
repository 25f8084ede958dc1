#include "view_module.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <exception>
#include <string>

#include "errors.h"
#include "interrupt.h"
#include "module_loader.h"
#include "view_server.h"

namespace zavo_host {
namespace {

std::atomic<bool> g_stop{false};

// A handler that answers a fault of the host (the plug-in failing, memory)
// as the server's error, status 500, instead of throwing it into the module.
template <typename Handler>
auto answering_faults(Handler handler) {
    return [handler](auto... request) noexcept -> ApiReply {
        try {
            return handler(request...);
        } catch (const std::exception &e) {
            return {500, nlohmann::json{{"error", e.what()}}.dump(
                             -1, ' ', false, nlohmann::json::error_handler_t::replace)};
        }
    };
}

}  // namespace

bool view_stop_requested() { return g_stop.load(); }

int serve_view(ViewApi &api, const ViewServerOptions &options) {
    auto *serve = ZAVO_MODULE_ENTRY("view", zavo_serve_view);
    ViewServerCalls calls;
    calls.port = options.port;
    calls.open_browser = options.open_browser;
    calls.session = answering_faults([&api] { return api.session(); });
    calls.evaluate = answering_faults([&api](std::string_view body) { return api.evaluate(body); });
    calls.fit = answering_faults([&api](std::string_view body) { return api.fit(body); });
    calls.auto_start =
        answering_faults([&api](std::string_view body) { return api.auto_start(body); });
    calls.stop = &g_stop;

    // the server takes SIGINT and SIGTERM with sigwait: blocked before it
    // starts any thread, so that every thread inherits the mask
    const SignalsBlocked blocked;
    char error[1024] = "";
    const int served = serve(&calls, error, sizeof error);
    // a stop signal that came while the server stopped (a second Ctrl-C, or
    // `timeout`, which signals the process and then its group) is not one
    // more interrupt once the mask is lifted
    discard_pending_stops();
    switch (served) {
        case kViewServed: return 0;
        case kViewStale:
            throw HostError("the program's module view.so is of another build of zavo");
        default: throw HostError(error);
    }
}

}  // namespace zavo_host
