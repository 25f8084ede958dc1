// zavo describe FUNCTION: a function's descriptor and parameter table.
#include <iostream>
#include <memory>

#include "commands.h"
#include "plugin.h"
#include "report.h"

namespace zavo_host {
namespace {

struct DescribeOptions {
    std::string plugin;
    std::string function;
};

}  // namespace

// The parser fills the options after this function has returned and the callback reads them later
// still, so the callback shares their ownership. `common` is held by reference and must outlive
// the returned command.
Command add_describe_command(CLI::App &app, const CommonOptions &common) {
    auto options = std::make_shared<DescribeOptions>();
    CLI::App *describe =
        app.add_subcommand("describe", "A function's descriptor and parameter table");
    add_plugin_option(describe, options->plugin);
    describe->add_option("FUNCTION", options->function, "index or name")->required();
    return {describe, [options, &common] {
                // The plugin is opened only when the command runs, not while the options are being
                // registered.
                const Plugin plugin(plugin_path(options->plugin, common));
                std::cout << describe_report(plugin.find(options->function));
                return kExitOk;
            }};
}

}  // namespace zavo_host
