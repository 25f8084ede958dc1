// A fit-function plug-in as the host sees it: a shared library loaded at run
// time whose four entry points package_name, functions_count,
// fitfunc_get_info and fitfunc_calculate are looked up by name.  Works with
// any library of this interface, not only zavo.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "errors.h"
#include "zavo.h"

namespace zavo_host {

struct ParameterInfo {
    int position = 0;
    std::string name;   // UTF-8, as the descriptor gives it
    std::string ascii;  // ASCII spelling, also accepted on input
    std::string description;
    int32_t flag = 0;
    double default_value = 0;
};

// A copy of a function descriptor; it outlives the library.
struct FunctionInfo {
    uint32_t index = 0;
    std::string name;
    std::string description;
    std::string category;
    std::string version;
    int32_t x_dimension = 0;
    int32_t y_dimension = 0;
    std::vector<ParameterInfo> parameters;
};

class Plugin {
   public:
    // Loads the library at `path` (a name without a slash is a file in the
    // current directory); throws HostError if it cannot be loaded or lacks an
    // entry point.  An empty path is the outcome of a search that found
    // nothing (plugin_search.h) and throws.
    explicit Plugin(const std::string &path);
    ~Plugin();
    Plugin(const Plugin &) = delete;
    Plugin &operator=(const Plugin &) = delete;

    const std::string &path() const { return path_; }
    // The file loaded, its path made absolute when it was loaded: what a
    // result records and a pickled plug-in names, wherever the process has
    // gone since.
    const std::string &file() const { return file_; }
    std::string package_name() const;
    // Any other symbol of the library, or nullptr.
    void *symbol(const char *name) const;
    // Throws HostError if the plug-in reports a negative count.
    int32_t functions_count() const;

    // The descriptor of function `index`; throws HostError with the status
    // if the plug-in rejects the index.
    FunctionInfo describe(uint32_t index) const;
    // A function given by its index or its name.
    FunctionInfo find(const std::string &index_or_name) const;
    // Every function the plug-in describes, for telling a user which one a
    // parameter name belongs to; an index it rejects is left out.
    std::vector<FunctionInfo> catalogue() const;

    // Evaluates function `index` at `frequency.size()` points; `out` receives
    // eps' and eps'' of each point in turn, and what the plug-in leaves
    // unwritten there is a NaN that `unwritten` tells from any it computes.
    // Returns the plug-in's status.  Reentrant, as the plug-in is.
    int32_t calculate(uint32_t index, const std::vector<double> &frequency,
                      const double *parameters, double *out) const;
    // The same at the `count` points of `frequency`.
    int32_t calculate(uint32_t index, const double *frequency, std::size_t count,
                      const double *parameters, double *out) const;

   private:
    using PackageNameFn = const char *(ZAVO_CALL *)(void);
    using FunctionsCountFn = int32_t(ZAVO_CALL *)(void);
    using GetInfoFn = int32_t(ZAVO_CALL *)(FitFunctionInfo *);
    using CalculateFn = int32_t(ZAVO_CALL *)(const FitCalculation *);

    std::string path_;
    std::string file_;
    void *handle_ = nullptr;
    PackageNameFn package_name_ = nullptr;
    FunctionsCountFn functions_count_ = nullptr;
    GetInfoFn get_info_ = nullptr;
    CalculateFn calculate_ = nullptr;
};

// Whether `output` of Plugin::calculate is one the plug-in left unwritten.
bool unwritten(double output);

// Function `function` at `frequency` for the parameter vector `values`: eps'
// and eps'' of each point in turn.  Throws HostError if the plug-in fails or
// leaves an output unwritten.
std::vector<double> evaluate(const Plugin &plugin, const FunctionInfo &function,
                             const std::vector<double> &frequency,
                             const std::vector<double> &values);

}  // namespace zavo_host
