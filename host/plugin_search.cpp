#include "plugin_search.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>

#if !defined(ZAVO_PLUGIN_INSTALLED) || !defined(ZAVO_PLUGIN_BESIDE) || !defined(ZAVO_PLUGIN_SONAME)
#error "ZAVO_PLUGIN_INSTALLED, ZAVO_PLUGIN_BESIDE and ZAVO_PLUGIN_SONAME must be defined"
#endif

namespace zavo_host {
namespace {

// The directory of the binary this code is linked into, with a trailing
// slash: the executable's for the program (the main program's link map has
// no name; /proc/self/exe has its path), the shared object's for the module.
std::string binary_directory() {
    std::string path;
    Dl_info info;
    link_map *map = nullptr;
    if (dladdr1(reinterpret_cast<void *>(&binary_directory), &info, reinterpret_cast<void **>(&map),
                RTLD_DL_LINKMAP) != 0 &&
        map != nullptr && map->l_name != nullptr && map->l_name[0] != '\0') {
        path = map->l_name;
    } else {
        char exe[PATH_MAX];
        ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n <= 0) return std::string();
        path.assign(exe, static_cast<std::size_t>(n));
    }
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) != nullptr) path = resolved;
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Where the loader finds `soname` on its own search path, or "".
std::string found_by_loader(const char *soname) {
    void *handle = dlopen(soname, RTLD_LAZY | RTLD_LOCAL);
    if (handle == nullptr) return std::string();
    std::string path;
    link_map *map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr)
        path = map->l_name;
    dlclose(handle);
    return path;
}

}  // namespace

std::vector<std::string> plugin_paths_beside_binary() {
    const std::string dir = binary_directory();
    if (dir.empty()) return {};
    auto in_dir = [&dir](const char *relative) {
        return std::filesystem::path(dir + relative).lexically_normal().string();
    };
    return {in_dir(ZAVO_PLUGIN_INSTALLED), in_dir(ZAVO_PLUGIN_BESIDE)};
}

std::string default_plugin_path() {
    const char *env = std::getenv("ZAVO_PLUGIN");
    // the environment's choice is taken as given, found or not
    if (env != nullptr && env[0] != '\0') return env;
    for (const std::string &candidate : plugin_paths_beside_binary())
        if (access(candidate.c_str(), F_OK) == 0) return candidate;
    return found_by_loader(ZAVO_PLUGIN_SONAME);
}

std::string plugin_search_description() {
    return "$ZAVO_PLUGIN, else " ZAVO_PLUGIN_INSTALLED ", else " ZAVO_PLUGIN_BESIDE
           " beside the program, else " ZAVO_PLUGIN_SONAME " by the loader's search";
}

}  // namespace zavo_host
