// zavo list: the package name and its functions.
#include <iostream>
#include <memory>

#include "commands.h"
#include "plugin.h"
#include "report.h"

namespace zavo_host {

Command add_list_command(CLI::App &app, const CommonOptions &common) {
    // Shared with the callback, because parsing fills the string after this function returns.
    auto plugin = std::make_shared<std::string>();
    CLI::App *list = app.add_subcommand("list", "The package name and its functions");
    add_plugin_option(list, *plugin);
    return {list, [plugin, &common] {
                // The temporary Plugin lives until the whole statement ends, so it is still open
                // while the report is built and printed.
                std::cout << list_report(Plugin(plugin_path(*plugin, common)));
                return kExitOk;
            }};
}

}  // namespace zavo_host
