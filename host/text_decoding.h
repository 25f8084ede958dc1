// The text of a file a user hands the host, as UTF-8: a UTF-8 byte-order
// mark is dropped, UTF-16 with a byte-order mark (either byte order) is
// converted.  Anything else passes as it is, except a NUL byte, which no
// text file holds and which is most often UTF-16 written without a mark.
#pragma once

#include <string>
#include <string_view>

#include "errors.h"

namespace zavo_host {

// `bytes` is the whole content of the file named `file` (used only in
// messages).  The error names the line of the fault and says "UTF-16".
Expected<std::string> decode_text(std::string_view bytes, const std::string &file);

// The next line of `text` from `start`: its end (exclusive) and where the
// following line starts.  A line ends at LF, CRLF or a lone CR.
struct LineEnd {
    std::size_t end, next;
};
LineEnd next_line(std::string_view text, std::size_t start);

// `s` for a message: at most `limit` bytes (cut between UTF-8 characters,
// "..." added), control bytes and malformed UTF-8 as \xHH.
std::string printable(std::string_view s, std::size_t limit = 40);

// Whether `s` is well-formed UTF-8 throughout.
bool is_utf8(std::string_view s);

}  // namespace zavo_host
