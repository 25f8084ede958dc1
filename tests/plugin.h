// The plug-in as a host sees it: the built library loaded at run time and
// its entry points looked up by their unmangled names.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "zavo.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#ifndef ZAVO_PLUGIN_PATH
#error "ZAVO_PLUGIN_PATH must name the built library"
#endif

namespace zavo_test {

// Table of the library's entry points, filled by load() and shared by a whole test process through
// get(). The aliases repeat each signature together with ZAVO_CALL; the lookup yields bare
// addresses, so a signature that differs from the library's would still bind and only misbehave
// when called.
struct Plugin {
    using PackageName = const char *(ZAVO_CALL *)(void);
    using FunctionsCount = int32_t(ZAVO_CALL *)(void);
    using GetInfo = int32_t(ZAVO_CALL *)(FitFunctionInfo *);
    using NamedGetInfo = void(ZAVO_CALL *)(FitFunctionInfo *);
    using Calculate = int32_t(ZAVO_CALL *)(const FitCalculation *);
    using Element5 = zavo_complex(ZAVO_CALL *)(double, double, double, double, double);
    using Element4 = zavo_complex(ZAVO_CALL *)(double, double, double, double);
    using Element3 = zavo_complex(ZAVO_CALL *)(double, double, double);

    PackageName package_name;
    FunctionsCount functions_count;
    GetInfo fitfunc_get_info;
    NamedGetInfo drc_drc_1hn1s_get_info;
    NamedGetInfo drc_drc_1hn1s_dyre_get_info;
    Calculate fitfunc_calculate;
    Calculate drc_drc_1hn1s_calculate;
    Calculate drc_drc_1hn1s_dyre_calculate;
    Element5 eps_havneg;
    Element5 rho_drc;
    Element4 sigma_bulk;
    Element3 eps_dyre;

    // Loads the library once per process; aborts the test run if it or an
    // entry point is missing, since nothing can be tested then.
    static const Plugin &get() {
        // A function-local static is initialised once even when several threads arrive together.
        // The library is never unloaded, so the pointers stay valid until the process ends.
        static const Plugin plugin = load();
        return plugin;
    }

   private:
#if defined(_WIN32)
    using Handle = HMODULE;
    static Handle open() { return LoadLibraryA(ZAVO_PLUGIN_PATH); }
    static void *symbol(Handle h, const char *name) {
        return reinterpret_cast<void *>(GetProcAddress(h, name));
    }
#else
    using Handle = void *;
    // RTLD_NOW resolves undefined symbols at load time, so a missing dependency fails here and not
    // in the middle of a test. RTLD_LOCAL keeps the library's symbols from satisfying those of
    // libraries loaded later.
    static Handle open() { return dlopen(ZAVO_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL); }
    static void *symbol(Handle h, const char *name) { return dlsym(h, name); }
#endif

    // F is deduced from the member passed in, so the cast follows the member's declared type. Only
    // the name string ties a member to its entry point.
    template <typename F>
    static void bind(Handle h, F &fn, const char *name) {
        void *p = symbol(h, name);
        if (p == nullptr) {
            std::fprintf(stderr, "%s: entry point %s missing\n", ZAVO_PLUGIN_PATH, name);
            std::abort();
        }
        fn = reinterpret_cast<F>(p);
    }

    static Plugin load() {
        Handle h = open();
        if (h == nullptr) {
            std::fprintf(stderr, "cannot load %s\n", ZAVO_PLUGIN_PATH);
            std::abort();
        }
        // Starts with null pointers. Each member needs its own bind() line below, since one left
        // out would stay null and crash at its first call.
        Plugin p{};
        bind(h, p.package_name, "package_name");
        bind(h, p.functions_count, "functions_count");
        bind(h, p.fitfunc_get_info, "fitfunc_get_info");
        bind(h, p.drc_drc_1hn1s_get_info, "drc_drc_1hn1s_get_info");
        bind(h, p.drc_drc_1hn1s_dyre_get_info, "drc_drc_1hn1s_dyre_get_info");
        bind(h, p.fitfunc_calculate, "fitfunc_calculate");
        bind(h, p.drc_drc_1hn1s_calculate, "drc_drc_1hn1s_calculate");
        bind(h, p.drc_drc_1hn1s_dyre_calculate, "drc_drc_1hn1s_dyre_calculate");
        bind(h, p.eps_havneg, "eps_havneg");
        bind(h, p.rho_drc, "rho_drc");
        bind(h, p.sigma_bulk, "sigma_bulk");
        bind(h, p.eps_dyre, "eps_dyre");
        return p;
    }
};

}  // namespace zavo_test
