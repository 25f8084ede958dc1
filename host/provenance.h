// What a result entry records about how it was made, so that it describes
// itself: the function, the plug-in, the data file and its checksum, the
// command line, the settings of the fit and the host's version.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fit_window.h"
#include "plugin.h"

namespace zavo_host {

struct FitProvenance {
    std::string plugin_path;  // absolute
    std::string package_name;
    std::string data_sha256;  // of the data file's bytes
    std::vector<std::string> command_line;
    std::string host_version;
    FitWindow window;
    std::string program = "zavo";  // what made the entry: the program, or the Python module
};

// How an entry of `plugin`'s function was made by `program`: the plug-in's
// path made absolute and canonical, its package, `data_sha256` (the
// checksum of the data's bytes), the command line, the host's version and
// the fit window.
FitProvenance provenance_of(const Plugin &plugin, std::string data_sha256,
                            std::vector<std::string> command_line, const FitWindow &window,
                            std::string program = "zavo");

// Adds to `entry`:
//   "function": {"index", "name"},
//   "plugin": {"path", "package", "function_version"},
//   "data_sha256", "command_line": [...], "window": {"fmin", "fmax"} (0 and
//   "inf" where unbounded), "host": {"program", "version"}.
void add_provenance(nlohmann::ordered_json &entry, const FunctionInfo &function,
                    const FitProvenance &provenance);

// The command line each entry of a series records: the program's arguments
// with the series' other data files left out, so that an entry names the
// one file it fitted and the result file grows with the number of files,
// not with its square.  Where the data files cannot be told from the other
// arguments (a path that is also an option's value, say), each entry has
// the whole command line.
class EntryCommandLines {
   public:
    EntryCommandLines(std::vector<std::string> command_line, const std::vector<std::string> &data);
    // The command line of the entry of data file `file` (from 0).
    std::vector<std::string> of(std::size_t file) const;

   private:
    std::vector<std::string> arguments_;    // every argument
    std::vector<std::string> kept_;         // the arguments that are not data files
    std::vector<std::size_t> data_at_;      // where each data file is in `arguments_`
    std::vector<std::size_t> kept_before_;  // how many of `kept_` precede each data file
};

}  // namespace zavo_host
