/*
 * Finds, loads and keeps the program's shared-object modules. A request for a symbol goes to a
 * table of open handles first; on a miss the candidate paths, both derived from the program's own
 * location, are tried in turn.
 */
#include "module_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "errors.h"

#ifndef ZAVO_MODULE_INSTALLED
#error "ZAVO_MODULE_INSTALLED must be defined"
#endif

namespace zavo_host {
namespace {

// The program's directory, with a trailing slash; empty if unknown.
std::string program_directory() {
    char exe[PATH_MAX];
    // readlink writes no terminating NUL, so the string is built from the count it returns.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return std::string();
    const std::string path(exe, static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Where module `file` may be, in the order tried.
std::vector<std::string> candidates(const std::string &file) {
    const std::string dir = program_directory();
    if (dir.empty()) return {};
    // The ".." parts are folded in the text alone, without consulting the file system.
    const std::filesystem::path installed =
        std::filesystem::path(dir + ZAVO_MODULE_INSTALLED + "/" + file).lexically_normal();
    return {installed.string(), dir + file};
}

// A module's handle, loaded from the first candidate that loads.
void *load(const std::string &name) {
    const std::string file = name + ".so";
    std::string why;
    for (const std::string &path : candidates(file)) {
        // RTLD_NOW makes an unresolved symbol fail here, where the next path can still be tried,
        // and not in the middle of a command.
        if (void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
        // dlerror clears its message once read, so it is called once and the pointer kept.
        const char *error = dlerror();
        why += std::string(why.empty() ? "" : "; ") + (error ? error : path + ": unknown error");
    }
    if (why.empty()) why = "the program's own path is unknown (/proc/self/exe)";
    throw HostError("cannot load the program's module " + file + ": " + why);
}

}  // namespace

void *module_symbol(const char *name, const char *symbol) {
    static std::mutex mutex;
    static std::map<std::string, void *> loaded;
    const std::lock_guard<std::mutex> lock(mutex);
    void *&handle = loaded[name];
    // The reference is to the table's own slot. If load throws, the slot stays null and a later
    // call tries again.
    if (handle == nullptr) handle = load(name);
    void *entry = dlsym(handle, symbol);
    if (entry == nullptr)
        throw HostError(std::string("the program's module ") + name + ".so lacks its entry point " +
                        symbol + " (a module of another build of zavo?)");
    return entry;
}

}  // namespace zavo_host
