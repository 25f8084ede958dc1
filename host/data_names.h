// The names a series' data files are told apart by in its outputs: the
// summary's rows, the plot's legend and the curve files' names.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

namespace zavo_host {

// The name of the directory `file` is in, as the file system lists it:
// "run1" for run1/sample.csv, for ./sample.csv in run1 and for
// run1/x/../sample.csv alike; "" for a file at the root.
std::string directory_name(const std::string &file);

// How each file of a series is shown: its base name, preceded by its
// directory's name where other files of the series share the base name
// (run1/sample.csv, run2/sample.csv).
class ShownNames {
   public:
    explicit ShownNames(const std::vector<std::string> &files);
    std::string of(const std::string &file) const;

   private:
    std::unordered_set<std::string> shared_;  // the base names given more than once
};

}  // namespace zavo_host
