#include "plugin.h"

#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

#include "names.h"
#include "text_decoding.h"
#include "text_format.h"

namespace zavo_host {
namespace {

// Building a std::string from a null pointer is undefined, so text the plug-in leaves null becomes
// empty.
std::string text_or_empty(const char *s) { return s == nullptr ? std::string() : std::string(s); }

// Every output before an evaluation: a quiet NaN of a payload of the host's
// own, which no operation of the plug-in on numbers makes (an invalid one
// gives the default NaN, and NaN operands pass on their own payload).
constexpr uint64_t kUnwrittenBits = 0x7FF80000756E7772;  // "unwr"

double unwritten_output() {
    double value;
    std::memcpy(&value, &kUnwrittenBits, sizeof value);
    return value;
}

}  // namespace

Plugin::Plugin(const std::string &path) : path_(path) {
    if (path.empty()) throw HostError("no plug-in found: name one with --plugin or ZAVO_PLUGIN");
    // a name without a slash would make dlopen search the library path
    std::string name = path.find('/') == std::string::npos ? "./" + path : path;
    handle_ = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char *why = dlerror();
        throw HostError(path + ": cannot load the plug-in: " + (why ? why : "unknown error"));
    }
    std::error_code ec;
    file_ = std::filesystem::absolute(path, ec).string();
    if (ec) file_ = name;
    auto bind = [&](auto &fn, const char *symbol) {
        void *p = dlsym(handle_, symbol);
        if (p == nullptr) {
            dlclose(handle_);
            handle_ = nullptr;
            throw HostError(path + ": not a fit-function plug-in: entry point " + symbol +
                            " is missing");
        }
        // POSIX guarantees that a data pointer from dlsym converts to a function pointer
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(p);
    };
    bind(package_name_, "package_name");
    bind(functions_count_, "functions_count");
    bind(get_info_, "fitfunc_get_info");
    bind(calculate_, "fitfunc_calculate");
}

Plugin::~Plugin() {
    // The bound functions and any address obtained from symbol() lie in the library and must not
    // be used after this.
    if (handle_ != nullptr) dlclose(handle_);
}

std::string Plugin::package_name() const { return text_or_empty(package_name_()); }

void *Plugin::symbol(const char *name) const { return dlsym(handle_, name); }

int32_t Plugin::functions_count() const {
    const int32_t count = functions_count_();
    if (count < 0)
        throw HostError(path_ + ": the plug-in reports " + std::to_string(count) + " functions");
    return count;
}

FunctionInfo Plugin::describe(uint32_t index) const {
    FitFunctionInfo raw;
    std::memset(&raw, 0, sizeof raw);
    raw.index = index;
    int32_t status = get_info_(&raw);
    if (status != FITFUNC_OK) {
        const int32_t count = functions_count();
        throw HostError(path_ + ": the plug-in rejects function index " + std::to_string(index) +
                        " (status " + std::to_string(status) + "); it offers " +
                        (count <= 0   ? std::string("no function")
                         : count == 1 ? std::string("function 0")
                                      : "functions 0 to " + std::to_string(count - 1)));
    }
    FunctionInfo info;
    info.index = index;
    info.name = text_or_empty(raw.name);
    info.description = text_or_empty(raw.description);
    info.category = text_or_empty(raw.category);
    info.version = text_or_empty(raw.version);
    info.x_dimension = raw.x_dimension;
    info.y_dimension = raw.y_dimension;
    auto refused = [&](const std::string &why) {
        return HostError(path_ + ": function " + std::to_string(index) + " " + why);
    };
    if (raw.x_dimension != 1 || raw.y_dimension != 2)
        throw refused("does not map a frequency to (eps', eps'')");
    if (!is_utf8(info.name))
        throw refused("has a name that is not UTF-8: " + printable(info.name, 80));
    const int32_t count = raw.parameter_count;
    if (count < 0) throw refused("reports " + std::to_string(count) + " parameters");
    // the four arrays hold `count` entries each; with none there is nothing to read
    const std::pair<const void *, const char *> arrays[] = {
        {raw.parameter_names, "parameter_names"},
        {raw.parameter_descriptions, "parameter_descriptions"},
        {raw.parameter_flags, "parameter_flags"},
        {raw.parameter_defaults, "parameter_defaults"}};
    for (const auto &[array, member] : arrays)
        if (count > 0 && array == nullptr)
            throw refused("reports " + std::to_string(count) + " parameters but no " + member);
    // a parameter file names a parameter by its name or its ASCII spelling,
    // so no two parameters may share either
    std::map<std::string, int32_t> named;
    for (int32_t p = 0; p < count; ++p) {
        ParameterInfo param;
        param.position = p;
        param.name = text_or_empty(raw.parameter_names[p]);
        if (!is_utf8(param.name))
            throw refused("has a parameter " + std::to_string(p) +
                          " whose name is not UTF-8: " + printable(param.name, 80));
        param.ascii = ascii_spelling(param.name);
        param.description = text_or_empty(raw.parameter_descriptions[p]);
        param.flag = raw.parameter_flags[p];
        param.default_value = raw.parameter_defaults[p];
        for (const std::string *spelling : {&param.name, &param.ascii}) {
            const auto [at, fresh] = named.emplace(*spelling, p);
            if (!fresh && at->second != p)
                throw refused(
                    "has parameters " + std::to_string(at->second) + " (" +
                    printable(info.parameters[static_cast<std::size_t>(at->second)].name, 80) +
                    ") and " + std::to_string(p) + " (" + printable(param.name, 80) +
                    ") that a parameter file names alike: " + printable(*spelling, 80));
        }
        info.parameters.push_back(std::move(param));
    }
    return info;
}

FunctionInfo Plugin::find(const std::string &index_or_name) const {
    char *end = nullptr;
    // strtoull sets errno on overflow but does not reset it on success, so an old ERANGE would be
    // mistaken for one.
    errno = 0;
    unsigned long long index = std::strtoull(index_or_name.c_str(), &end, 10);
    // The whole text must be digits to count as an index: "12abc" stops at "a" and is looked up as
    // a name. The minus sign is tested because strtoull accepts it and wraps the value around.
    bool numeric = !index_or_name.empty() && *end == '\0' && index_or_name[0] != '-';
    if (numeric) {
        // Without this check the cast would turn 4294967296 into index 0.
        if (errno == ERANGE || index > UINT32_MAX)
            throw HostError("function index " + index_or_name + " is out of range");
        return describe(static_cast<uint32_t>(index));
    }
    // Names are compared exactly and the first match wins. Unlike in catalogue, an index that
    // describe refuses before the match ends the search with its exception.
    const int32_t count = functions_count();
    std::string known;
    for (int32_t i = 0; i < count; ++i) {
        FunctionInfo info = describe(static_cast<uint32_t>(i));
        if (info.name == index_or_name) return info;
        known += (known.empty() ? "" : ", ") + ("'" + info.name + "'");
    }
    throw HostError("unknown function '" + index_or_name + "'; " + path_ + " offers " +
                    (known.empty() ? std::string("none") : known));
}

std::vector<FunctionInfo> Plugin::catalogue() const {
    std::vector<FunctionInfo> functions;
    const int32_t count = functions_count();
    for (int32_t i = 0; i < count; ++i) {
        try {
            // Since refused indices are skipped, a position in the result may differ from the
            // function's index; use the index field.
            functions.push_back(describe(static_cast<uint32_t>(i)));
        } catch (const HostError &) {
        }
    }
    return functions;
}

int32_t Plugin::calculate(uint32_t index, const std::vector<double> &frequency,
                          const double *parameters, double *out) const {
    return calculate(index, frequency.data(), frequency.size(), parameters, out);
}

int32_t Plugin::calculate(uint32_t index, const double *frequency, std::size_t count,
                          const double *parameters, double *out) const {
    FitCalculation calc;
    std::memset(&calc, 0, sizeof calc);
    calc.index = index;
    calc.point_count = static_cast<int32_t>(count);
    calc.x_values = frequency;
    calc.y_values = out;
    calc.parameters = parameters;
    std::fill(out, out + 2 * count, unwritten_output());
    return calculate_(&calc);
}

bool unwritten(double output) {
    uint64_t bits;
    std::memcpy(&bits, &output, sizeof bits);
    return bits == kUnwrittenBits;
}

std::vector<double> evaluate(const Plugin &plugin, const FunctionInfo &function,
                             const std::vector<double> &frequency,
                             const std::vector<double> &values) {
    std::vector<double> out(2 * frequency.size());
    const int32_t status = plugin.calculate(function.index, frequency, values.data(), out.data());
    if (status != FITFUNC_OK)
        throw HostError(plugin.path() + ": the evaluation of function " +
                        std::to_string(function.index) + " returned status " +
                        std::to_string(status));
    for (std::size_t k = 0; k < out.size(); ++k)
        if (unwritten(out[k]))
            throw HostError(plugin.path() + ": the evaluation of function " +
                            std::to_string(function.index) + " left " +
                            (k % 2 == 0 ? "eps'" : "eps''") + " at " +
                            format_number("%g", frequency[k / 2]) + " Hz unwritten");
    return out;
}

}  // namespace zavo_host
