// zavo view FUNCTION DATA...: the spectra and the model in the browser, with
// a slider per parameter and the fit one click away (view_module.h).
#include <memory>

#include "commands.h"
#include "errors.h"
#include "fit.h"
#include "fit_engine_options.h"
#include "input_file.h"
#include "input_options.h"
#include "inputs.h"
#include "plugin.h"
#include "provenance.h"
#include "refit_warning.h"
#include "result_file.h"
#include "sha256.h"
#include "view_api.h"
#include "view_module.h"

namespace zavo_host {
namespace {

// FUNCTION, DATA, --plugin, --params, --columns and --sigma-si, and:
struct ViewCommandOptions : InputArguments {
    FitEngineArguments fit;
    int port = 0;
    bool no_browser = false;
};

int run_view(const ViewCommandOptions &options, const CommonOptions &common) {
    require_function_and_data(options);
    const DataOptions data_options = data_options_of(options);

    const Plugin plugin(plugin_path(options.plugin, common));
    ViewSetup setup;
    setup.function = plugin.find(options.function);
    std::optional<ResultSettings> recorded;
    setup.start = load_parameters(options.params, setup.function, plugin, std::nullopt, &recorded);
    setup.fit = fit_options_of(options.fit);
    // a result refitted starts from its fitted values alone, as `zavo fit
    // --params RESULT` does: a converged one then converges at once, when it
    // is weighed as it was; the page's fit takes every point
    if (recorded) {
        if (options.fit.starts == 0) setup.fit.starts = 1;
        warn_of_settings_not_taken(options.params, 0, setup.fit, FitWindow{}, *recorded);
    }
    setup.fit.stop = &view_stop_requested;
    // the result entries say how they were made, as `zavo fit`'s do
    for (const std::string &path : options.data) {
        setup.spectra.push_back(load_spectrum(path, data_options));
        setup.provenance.push_back(provenance_of(plugin, sha256_hex(read_whole_file(path)),
                                                 common.command_line, FitWindow{}));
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
    add_input_options(
        view, *options, DataFiles::several,
        "parameter file (JSON): start values, vary, bounds; or a result file, whose first entry's "
        "fitted values, vary flags and bounds are the start; default: the descriptor's defaults");
    view->add_option("--port", options->port, "port on 127.0.0.1; 0 picks a free one")
        ->capture_default_str()
        ->check(decimal_integer())
        ->check(CLI::Range(0, 65535).description("0 to 65535"));
    view->add_flag("--no-browser", options->no_browser,
                   "print the URL only; do not open a browser");
    add_fit_engine_options(view, options->fit);
    add_data_format_options(view, *options);
    return {view, [options, &common] { return run_view(*options, common); }};
}

}  // namespace zavo_host
