#include "view_server.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <httplib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include "errors.h"
#include "module_entry.h"
#include "standard_output.h"
#include "view_access.h"
#include "view_page.h"

extern char **environ;

namespace zavo_host {
namespace {

constexpr const char *kJson = "application/json";
// request bodies hold parameters, never data: a megabyte is plenty
constexpr std::size_t kMaxBody = 1 << 20;

// What every response carries: nothing is cached (the token is in the URL),
// nothing leaves as a referrer, the page runs only its own scripts and talks
// only to this server, and no other page may frame it.
const httplib::Headers kHeaders = {
    {"Cache-Control", "no-store"},
    {"X-Content-Type-Options", "nosniff"},
    {"Referrer-Policy", "no-referrer"},
    {"X-Frame-Options", "DENY"},
    {"Content-Security-Policy",
     "default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
     "connect-src 'self'; frame-ancestors 'none'; base-uri 'none'; form-action 'none'"}};

// The token a request presents: in the query (the page's URL), a header
// (the page's API calls) or the cookie the page was served with.
bool presents_token(const httplib::Request &request, const std::string &token,
                    const std::string &cookie) {
    if (request.get_param_value_count("token") == 1 &&
        token_matches(request.get_param_value("token"), token))
        return true;
    if (request.get_header_value_count("X-Zavo-Token") == 1 &&
        token_matches(request.get_header_value("X-Zavo-Token"), token))
        return true;
    for (std::size_t i = 0; i < request.get_header_value_count("Cookie"); ++i)
        if (token_matches(cookie_value(request.get_header_value("Cookie", i), cookie), token))
            return true;
    return false;
}

void send(httplib::Response &response, const ApiReply &reply) {
    response.status = reply.status;
    response.set_content(reply.body, kJson);
}

// Runs an API handler, which answers a fault of its own (the plug-in
// failing, memory) with a reply of status 500.
template <typename Handler>
httplib::Server::Handler api_route(Handler handler) {
    return [handler](const httplib::Request &request, httplib::Response &response) {
        send(response, handler(request));
    };
}

// Runs an API handler on the request's body, read as it comes and refused
// with 413 once it passes kMaxBody: the library's own limit holds for a
// Content-Length alone, not for a chunked body nor for what a compressed one
// inflates to, which it would hold whole.  A request with neither
// Content-Length nor Transfer-Encoding has no body, as HTTP/1.1 has it (the
// library would wait for the connection to close).  A body cut short
// leaves the rest unread on the connection, which the answer closes.
template <typename Handler>
httplib::Server::HandlerWithContentReader api_post(Handler handler) {
    return [handler](const httplib::Request &request, httplib::Response &response,
                     const httplib::ContentReader &content) {
        auto refuse = [&](int status, const char *body) {
            send(response, {status, body});
            response.set_header("Connection", "close");
        };
        std::string body;
        if (request.is_multipart_form_data())
            return refuse(400, R"({"error":"the request body is not JSON"})");
        if (request.has_header("Content-Length") || request.has_header("Transfer-Encoding")) {
            bool too_large = false;
            const bool read = content([&](const char *data, std::size_t size) {
                if (size > kMaxBody - body.size()) {
                    too_large = true;
                    return false;
                }
                body.append(data, size);
                return true;
            });
            // the library sets 413 itself for a Content-Length over the limit
            if (too_large || (!read && response.status == 413))
                return refuse(413, R"({"error":"the request body is larger than 1 MiB"})");
            if (!read) return refuse(400, R"({"error":"the request body cannot be read"})");
        }
        send(response, handler(body));
    };
}

// Opens `url` in the user's browser with xdg-open, its arguments as a vector
// (no shell), its output away from ours; a missing xdg-open only warns.
void open_browser(const std::string &url) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // the child starts with no signal blocked, whatever this thread blocks
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    std::string program = "xdg-open";
    std::string argument = url;
    char *argv[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    const int failed = posix_spawnp(&child, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        std::cerr << "zavo: warning: cannot start xdg-open (" << std::strerror(failed)
                  << "): open the URL above in a browser\n";
        return;
    }
    std::thread([child] {
        int status = 0;
        waitpid(child, &status, 0);
    }).detach();
}

// Serves until a signal stops it; throws HostError if it cannot listen.
void serve(const ViewServerCalls &calls) {
    // SIGINT and SIGTERM are taken by a thread of ours with sigwait, not by
    // the program's handlers (interrupt.h): the caller blocked them before
    // any thread started, so that every thread inherits the mask
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);

    const std::string token = random_token();
    httplib::Server server;
    server.set_payload_max_length(kMaxBody);
    // an idle keep-alive connection holds a worker, and the stop waits for it
    server.set_keep_alive_timeout(1);
    // a response's header and body leave at once, not after the client's
    // delayed acknowledgement (tens of milliseconds on a kept-alive connection)
    server.set_tcp_nodelay(true);
    server.set_default_headers(kHeaders);
    // the library's default adds SO_REUSEPORT, which would let a second
    // process bind the same port and take a share of the connections
    server.set_socket_options([](socket_t socket) {
        int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });

    const int port = calls.port == 0
                         ? server.bind_to_any_port("127.0.0.1")
                         : (server.bind_to_port("127.0.0.1", calls.port) ? calls.port : -1);
    if (port <= 0)
        throw HostError("--port " + std::to_string(calls.port) + ": cannot listen on 127.0.0.1" +
                        (calls.port == 0 ? "" : ":" + std::to_string(calls.port)) + ": " +
                        std::strerror(errno));
    // cookies are kept per host, not per port: one name per server
    const std::string cookie = "zavo_token_" + std::to_string(port);

    // before any route: the Host header must name this server by its
    // loopback address (no other name, against DNS rebinding), and the
    // request must carry the token; else 403, and its body is not read
    server.set_pre_routing_handler([&](const httplib::Request &request,
                                       httplib::Response &response) {
        const bool allowed = request.get_header_value_count("Host") == 1 &&
                             host_allowed(request.get_header_value("Host"), port) &&
                             presents_token(request, token, cookie);
        if (allowed) {
            // answers go uncompressed: the loopback gains nothing by it, and
            // the library's brotli costs 30 to 70 ms an answer, most of a
            // slider step.  The library hands its own, non-const request
            // object to this handler, so its headers may be changed here.
            const_cast<httplib::Request &>(request).headers.erase("Accept-Encoding");
            return httplib::Server::HandlerResponse::Unhandled;
        }
        send(response, {403, R"({"error":"forbidden: this server answers its own page only"})"});
        return httplib::Server::HandlerResponse::Handled;
    });

    server.Get("/api/session",
               api_route([&](const httplib::Request &) { return calls.session(); }));
    server.Post("/api/evaluate",
                api_post([&](const std::string &body) { return calls.evaluate(body); }));
    server.Post("/api/fit", api_post([&](const std::string &body) { return calls.fit(body); }));
    server.Post("/api/auto",
                api_post([&](const std::string &body) { return calls.auto_start(body); }));
    server.Get(".*", [&](const httplib::Request &request, httplib::Response &response) {
        const EmbeddedFile *file =
            find_page_file(request.path == "/" ? "/index.html" : request.path);
        if (file == nullptr) {
            send(response, {404, R"({"error":"not found"})"});
            return;
        }
        response.set_content(file->content.data(), file->content.size(),
                             std::string(file->media_type).c_str());
        // the page's own files and API calls then carry the token as a cookie
        if (request.path == "/")
            response.set_header("Set-Cookie",
                                cookie + "=" + token + "; Path=/; HttpOnly; SameSite=Strict");
    });

    std::cout << "http://127.0.0.1:" << port << "/?token=" << token << std::endl;
    // without a browser to open, the printed URL is the only way in: a server
    // whose token no one can learn is an error, not a session
    if (!calls.open_browser && !standard_output_written())
        throw HostError("cannot write to standard output");
    if (calls.open_browser)
        open_browser("http://127.0.0.1:" + std::to_string(port) + "/?token=" + token);

    std::atomic<bool> served{false};
    std::atomic<int> signal_number{0};
    std::thread waiter([&] {
        int received = 0;
        sigwait(&stop_signals, &received);
        signal_number = received;
        calls.stop->store(true);
        // a stop before the server runs would be lost: repeat until it ends
        while (!served) {
            server.stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    const bool ok = server.listen_after_bind();
    served = true;
    if (signal_number == 0) pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    if (!ok && signal_number != SIGINT && signal_number != SIGTERM)
        throw HostError("the server on 127.0.0.1:" + std::to_string(port) +
                        " stopped unexpectedly");
}

}  // namespace
}  // namespace zavo_host

extern "C" __attribute__((visibility("default"))) int zavo_serve_view(
    const zavo_host::ViewServerCalls *calls, char *error, std::size_t error_size) {
    using namespace zavo_host;
    if (!is_current(*calls, kViewServerVersion)) return kViewStale;
    return without_exceptions(
        [&] {
            serve(*calls);
            return kViewServed;
        },
        kViewFailed, error, error_size);
}
