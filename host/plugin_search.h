// Where a program finds its plug-in when it is not told which one.
//
// The search order, first hit wins:
//   1. the ZAVO_PLUGIN environment variable, if set and not empty;
//   2. the installed library directory relative to the binary holding this
//      code (bin/zavo: ../lib/<multiarch>/libzavo.so.4, as GNUInstallDirs
//      lays out the prefix);
//   3. the plug-in in the build tree beside that binary;
//   4. the loader's own search path (LD_LIBRARY_PATH, ld.so.cache, ...) by
//      the plug-in's soname.
// An explicit path (--plugin, zavo.Plugin(path)) comes before all of them
// and is taken as given.
//
// This file is compiled into each binary that searches (the program, the
// Python module), each with its own two relative paths:
//   ZAVO_PLUGIN_INSTALLED  the plug-in relative to the binary as installed
//   ZAVO_PLUGIN_BESIDE     the plug-in relative to the binary in the build tree
//   ZAVO_PLUGIN_SONAME     the plug-in's soname
#pragma once

#include <string>
#include <vector>

namespace zavo_host {

// The files of steps 2 and 3, in order, as absolute paths (none if the
// binary's own path is unknown).
std::vector<std::string> plugin_paths_beside_binary();

// The plug-in to load: the first candidate that exists, else the path at
// which the loader finds the soname, else an empty string (nothing found).
std::string default_plugin_path();

// The search order in words, for --help.
std::string plugin_search_description();

}  // namespace zavo_host
