#include "errors.h"

namespace zavo_host {

std::string InputError::to_string() const {
    std::string out = file;
    if (line != 0) {
        out += ':' + std::to_string(line);
        if (column != 0) out += ':' + std::to_string(column);
    }
    // data with no name (arrays from Python) gives the message alone
    return out.empty() ? message : out + ": " + message;
}

}  // namespace zavo_host
