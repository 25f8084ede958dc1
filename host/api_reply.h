// What a request handler of `zavo view`'s API answers (view_api.h), and what
// the server (view_server.h) sends.
#pragma once

#include <string>

namespace zavo_host {

struct ApiReply {
    int status = 200;
    std::string body;  // JSON text
};

}  // namespace zavo_host
