/* Prints every function descriptor of a fit-function plug-in as a host
 * reads it: load the library, ask its name and count, fill a descriptor for
 * each index.
 *
 *   describe_plugin [LIBRARY]
 *
 * Without LIBRARY it loads the libzavo built beside it in the project's
 * build, and compiled on its own (cc describe_plugin.c $(pkg-config --cflags
 * zavo) -ldl) the installed one, libzavo.so.4, by the loader's search.
 */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "zavo.h"

#ifndef ZAVO_DEFAULT_PLUGIN
#define ZAVO_DEFAULT_PLUGIN "libzavo.so.4"
#endif

typedef const char *(*package_name_fn)(void);
typedef int32_t (*functions_count_fn)(void);
typedef int32_t (*get_info_fn)(FitFunctionInfo *);

/* printf pads by bytes; widen the field by the UTF-8 continuation bytes so
 * that the column lines up by visible characters */
static int field_width(const char *s, int columns) {
    int extra = 0;
    for (; *s; ++s)
        if (((unsigned char)*s & 0xC0) == 0x80) ++extra;
    return columns + extra;
}

int main(int argc, char **argv) {
    const char *path = argc > 1 ? argv[1] : ZAVO_DEFAULT_PLUGIN;
    void *lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    package_name_fn name_of;
    functions_count_fn count_of;
    get_info_fn get_info;
    int32_t n, i, p;

    if (lib == NULL) {
        fprintf(stderr, "describe_plugin: cannot load %s: %s\n", path, dlerror());
        return 1;
    }
    /* POSIX guarantees a data pointer from dlsym converts to a function pointer */
    *(void **)&name_of = dlsym(lib, "package_name");
    *(void **)&count_of = dlsym(lib, "functions_count");
    *(void **)&get_info = dlsym(lib, "fitfunc_get_info");
    if (name_of == NULL || count_of == NULL || get_info == NULL) {
        fprintf(stderr, "describe_plugin: %s is not a fit-function plug-in\n", path);
        dlclose(lib);
        return 1;
    }

    n = count_of();
    printf("package %s, %d functions\n", name_of(), (int)n);
    for (i = 0; i < n; ++i) {
        FitFunctionInfo info;
        int32_t status;
        memset(&info, 0, sizeof info);
        info.index = (uint32_t)i;
        status = get_info(&info);
        if (status != FITFUNC_OK) {
            fprintf(stderr, "describe_plugin: function %d: status %d\n", (int)i, (int)status);
            dlclose(lib);
            return 1;
        }
        printf("\nfunction %d: %s (version %s)\n", (int)i, info.name, info.version);
        printf("  display name: %s\n", info.display_name);
        printf("  description:  %s\n", info.description);
        printf("  category:     %s\n", info.category);
        printf("  dimensions:   x %d, y %d\n", (int)info.x_dimension, (int)info.y_dimension);
        printf("  %d parameters:\n", (int)info.parameter_count);
        printf("  %3s  %-8s %4s %10s  %s\n", "pos", "name", "flag", "default", "description");
        for (p = 0; p < info.parameter_count; ++p) {
            printf("  %3d  %-*s %4d %10g  %s\n", (int)p, field_width(info.parameter_names[p], 8),
                   info.parameter_names[p], (int)info.parameter_flags[p],
                   info.parameter_defaults[p], info.parameter_descriptions[p]);
        }
    }
    dlclose(lib);
    return 0;
}
