// The program's modules: the parts that bring heavy libraries of their own
// (the HTTP server of `zavo view`, the plot), built as shared objects and
// loaded only by the command that needs them, so that every other command
// starts without mapping those libraries.
//
// A module is found relative to the program's own file (/proc/self/exe),
// first where it is installed, then beside the program in the build tree:
//   ZAVO_MODULE_INSTALLED  the modules' directory relative to the installed
//                          program's (bin/zavo: ../lib/<multiarch>/zavo)
// No environment variable or other outside input chooses the path.
#pragma once

namespace zavo_host {

// The entry point `symbol` of the module `name` ("plot" is plot.so), loaded
// on first use and kept until the program ends (the libraries it brings may
// have registered exit handlers).  Throws HostError naming the module, each
// path tried and why it did not load, or a module without `symbol`.
void *module_symbol(const char *name, const char *symbol);

// The entry point of module `name` that the module's header declares as
// `entry` (an extern "C" function the program never links), of its type.
#define ZAVO_MODULE_ENTRY(name, entry) \
    reinterpret_cast<decltype(&entry)>(::zavo_host::module_symbol(name, #entry))

}  // namespace zavo_host
