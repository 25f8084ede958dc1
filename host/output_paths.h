// The outputs of a command, checked before any work: no output is one of
// the inputs or another output, each can be written where it goes, and the
// curve files of several data files have names of their own.
#pragma once

#include <string>
#include <vector>

namespace zavo_host {

// A file a command reads or writes, and what names it on the command line
// ("--out", "--params", "data file", ...).
struct NamedPath {
    std::string option;
    std::string path;
};

// Throws UsageError if an output is an input or another output (the same
// file after symbolic links, or a hard link of it), or if more than one is
// standard output ("-"); HostError if an output's directory does not exist
// or cannot be written in, or a device or FIFO cannot be written.  Devices
// and FIFOs may be named more than once.
void check_outputs(const std::vector<NamedPath> &inputs, const std::vector<NamedPath> &outputs);

// Where the fitted curve of each data file goes: `curve` itself for one
// file; for several, `curve` with the data file's stem inserted before its
// extension, the stem preceded by its directory's name where two files share
// it, and a number where that is not enough.  Throws UsageError for "-" with
// several files, naming `option` (--curve, or --save-start for the start
// files named so) or for a device, FIFO or descriptor's link with several
// files, and HostError for a name that ends in a directory (".", "..",
// "out/") with several files.
std::vector<std::string> curve_paths(const std::string &curve, const std::vector<std::string> &data,
                                     const std::string &option = "--curve");

}  // namespace zavo_host
