// The files of `zavo view`'s page, compiled into the program: its HTML,
// script and style sheet and the vendored plotting library
// (web/vendor/uplot/).  The server serves these and nothing else from
// storage; the generated view_page.cpp holds them (cmake/EmbedFiles.cmake).
#pragma once

#include <string_view>

namespace zavo_host {

struct EmbeddedFile {
    std::string_view url;         // where the server serves it, e.g. "/app.js"
    std::string_view media_type;  // its Content-Type
    std::string_view content;     // static storage, valid for the program's life
};

// The page's file served at `url`, or nullptr.
const EmbeddedFile *find_page_file(std::string_view url);

}  // namespace zavo_host
