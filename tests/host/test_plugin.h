// The plug-in built with the tests, loaded once for a test binary.
#pragma once

#include "plugin.h"

namespace zavo_host {

inline const Plugin &plugin() {
    static Plugin p(ZAVO_PLUGIN_PATH);
    return p;
}

}  // namespace zavo_host
