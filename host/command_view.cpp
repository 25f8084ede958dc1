// zavo view FUNCTION DATA...: the spectra and the model in the browser, with
// a slider per parameter and the fit one click away (view_server.h).
#include <filesystem>
#include <memory>

#include "commands.h"
#include "errors.h"
#include "fit.h"
#include "fit_engine_options.h"
#include "input_file.h"
#include "inputs.h"
#include "plugin.h"
#include "sha256.h"
#include "view_api.h"
#include "view_server.h"

namespace zavo_host {
namespace {

struct ViewCommandOptions {
    std::string plugin;
    std::string function;
    std::vector<std::string> data;
    std::string params;
    FitEngineArguments fit;
    std::vector<std::string> columns;
    bool sigma_si = false;
    int port = 0;
    bool no_browser = false;
};

int run_view(const ViewCommandOptions &options, const CommonOptions &common) {
    // CLI11 would take a lone data file for FUNCTION and then ask for DATA
    if (options.data.empty())
        throw UsageError(options.function.empty()
                             ? "FUNCTION is required"
                             : "FUNCTION and DATA are required: FUNCTION is a function's index "
                               "or name (see zavo list), DATA one or more data files; '" +
                                   options.function + "' was taken for FUNCTION");
    DataOptions data_options;
    data_options.sigma_si = options.sigma_si;
    if (!options.columns.empty())
        std::copy(options.columns.begin(), options.columns.end(), data_options.columns.begin());

    const Plugin plugin(plugin_path(options.plugin, common));
    ViewSetup setup;
    setup.function = plugin.find(options.function);
    setup.start = load_parameters(options.params, setup.function, plugin);
    setup.fit = fit_options_of(options.fit);
    // the result entries say how they were made, as `zavo fit`'s do
    const std::string plugin_file =
        std::filesystem::weakly_canonical(std::filesystem::absolute(plugin.path()));
    for (const std::string &path : options.data) {
        setup.spectra.push_back(load_spectrum(path, data_options));
        setup.provenance.push_back({plugin_file, plugin.package_name(),
                                    sha256_hex(read_whole_file(path)), common.command_line,
                                    ZAVO_VERSION, FitWindow{}});
    }

    ViewApi api(plugin, std::move(setup));
    ViewServerOptions server;
    server.port = options.port;
    server.open_browser = !options.no_browser;
    return serve_view(api, server);
}

}  // namespace

Command add_view_command(CLI::App &app, const CommonOptions &common) {
    auto options = std::make_shared<ViewCommandOptions>();
    CLI::App *view = app.add_subcommand(
        "view",
        "Set start values by hand in the browser, watching the model follow the data, and fit");
    add_plugin_option(view, options->plugin);
    view->add_option("FUNCTION", options->function, "index or name")->required();
    // required, but checked in run_view for a clearer message
    view->add_option("DATA", options->data,
                     "data files (CSV or TSV: frequency in Hz, eps', eps'')");
    view->add_option(
        "--params", options->params,
        "parameter file (JSON): start values, vary, bounds; default: the descriptor's defaults");
    view->add_option("--port", options->port, "port on 127.0.0.1; 0 picks a free one")
        ->capture_default_str()
        ->check(CLI::Range(0, 65535).description("0 to 65535"));
    view->add_flag("--no-browser", options->no_browser,
                   "print the URL only; do not open a browser");
    add_fit_engine_options(view, options->fit);
    view->add_option("--columns", options->columns,
                     "the columns of frequency, eps', eps'' (numbers from 1 or header names)")
        ->delimiter(',')
        ->expected(3);
    view->add_flag("--sigma-si", options->sigma_si,
                   "the third column is the real conductivity in S/m, converted to eps''");
    return {view, [options, &common] { return run_view(*options, common); }};
}

}  // namespace zavo_host
