#include "output_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "data_names.h"
#include "errors.h"
#include "output_file.h"

namespace zavo_host {
namespace {

namespace fs = std::filesystem;

// What a path names: an existing file by device and inode, which sees
// through links of every kind, or a name not yet taken by its canonical path.
struct Identity {
    bool exists = false;
    bool regular = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string canonical;
};

// `exists` tells which fields hold: device and inode when it is true, `canonical` when it is
// false.
Identity identify(const std::string &path) {
    Identity id;
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        id.exists = true;
        id.regular = S_ISREG(st.st_mode);
        id.device = st.st_dev;
        id.inode = st.st_ino;
        return id;
    }
    std::error_code ec;
    // weakly_canonical resolves the part of the path that exists and tidies the rest, so
    // "./fit.csv" and "fit.csv" match before either is created.
    id.canonical = fs::weakly_canonical(fs::absolute(path, ec), ec).string();
    if (ec) id.canonical = path;
    return id;
}

// An existing file never matches a name not yet taken. Existing ones must both be regular, so
// /dev/null given for two outputs is no clash.
bool same_file(const Identity &a, const Identity &b) {
    if (a.exists != b.exists) return false;
    if (a.exists) return a.regular && b.regular && a.device == b.device && a.inode == b.inode;
    return a.canonical == b.canonical;
}

std::string directory_of(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string named(const NamedPath &p) { return p.option + " " + p.path; }

}  // namespace

void check_outputs(const std::vector<NamedPath> &inputs, const std::vector<NamedPath> &outputs) {
    // the inputs' identities, taken once an output is a file (a series of
    // thousands of files with no output file is not held up by them)
    std::vector<Identity> in;
    const NamedPath *standard_output = nullptr;
    std::vector<std::pair<const NamedPath *, Identity>> seen;
    for (const NamedPath &out : outputs) {
        if (out.path == "-") {
            if (standard_output != nullptr)
                throw UsageError(standard_output->option + " - and " + out.option +
                                 " -: only one output can go to standard output");
            standard_output = &out;
            continue;
        }
        OutputTarget target;
        try {
            target = resolve_output(out.path);
        } catch (const HostError &e) {
            throw HostError(out.option + " " + e.what());
        }
        const Identity id = identify(target.path);
        if (in.empty())
            for (const NamedPath &p : inputs) in.push_back(identify(p.path));
        for (std::size_t i = 0; i < inputs.size(); ++i)
            if (same_file(id, in[i]))
                throw UsageError(named(out) + " is the " +
                                 (inputs[i].option == "data file" ? "" : "file of ") +
                                 named(inputs[i]) + ": an output never replaces an input");
        for (const auto &[other, other_id] : seen)
            if (same_file(id, other_id))
                throw UsageError(named(*other) + " and " + named(out) + " are the same file");
        seen.emplace_back(&out, id);

        // where the output goes can be written, before any work is done: a
        // file written in place, or one replaced (which the user may write,
        // as with a shell's >) in a directory that takes a new file
        // a descriptor given to the program: its own mode, not the file's
        if (target.descriptor >= 0) {
            if ((fcntl(target.descriptor, F_GETFL) & O_ACCMODE) == O_RDONLY)
                throw HostError(named(out) + ": descriptor " + std::to_string(target.descriptor) +
                                " is open for reading only");
            continue;
        }
        if (target.kind == OutputTarget::Kind::in_place || id.exists)
            if (access(target.path.c_str(), W_OK) != 0)
                throw HostError(named(out) + ": cannot write to it: " + std::strerror(errno));
        if (target.kind == OutputTarget::Kind::in_place) continue;
        const std::string dir = directory_of(target.path);
        struct stat st;
        if (stat(dir.c_str(), &st) != 0)
            throw HostError(named(out) + ": the directory " + dir + " does not exist");
        // out.json/x, where out.json is a file
        if (!S_ISDIR(st.st_mode)) throw HostError(named(out) + ": " + dir + " is not a directory");
        if (access(dir.c_str(), W_OK | X_OK) != 0)
            throw HostError(named(out) + ": cannot write in the directory " + dir + ": " +
                            std::strerror(errno));
    }
}

std::vector<std::string> curve_paths(const std::string &curve, const std::vector<std::string> &data,
                                     const std::string &option) {
    if (data.size() == 1) return {curve};
    // a name that ends in a directory has no file name to add the stems to
    // (`--curve .` gave files named -a. and -b. beside it), as it names no
    // file for one data file
    const std::string last = fs::path(curve).filename().string();
    if (last.empty() || last == "." || last == "..")
        throw HostError(option + " " + curve + ": is a directory");
    if (curve == "-")
        throw UsageError(option + " -: " + std::to_string(data.size()) +
                         " data files give as many files, which need a file name, not standard "
                         "output");
    // nor is one written in place (a device, a FIFO, a descriptor's link
    // such as /dev/stdout): the stems would make new files beside it, in /dev
    struct stat st;
    if (stat(curve.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) &&
        resolve_output(curve).kind == OutputTarget::Kind::in_place)
        throw UsageError(option + " " + curve + ": " + std::to_string(data.size()) +
                         " data files give as many files, which need a file name, not a device, "
                         "FIFO or descriptor");
    std::vector<std::string> stems;
    std::map<std::string, int> count;
    for (const std::string &d : data) count[fs::path(d).stem().string()]++;
    for (const std::string &d : data) {
        const fs::path p(d);
        std::string stem = p.stem().string();
        // run1/sample.csv and run2/sample.csv: run1_sample, run2_sample
        const std::string parent = directory_name(d);
        if (count[stem] > 1 && !parent.empty()) stem = parent + "_" + stem;
        stems.push_back(stem);
    }
    // and where even that is not enough (a file given twice), a number
    std::set<std::string> taken;
    for (std::string &stem : stems) {
        std::string unique = stem;
        for (int n = 2; !taken.insert(unique).second; ++n) unique = stem + "-" + std::to_string(n);
        stem = unique;
    }
    std::vector<std::string> paths;
    const std::size_t dot = curve.rfind('.'), slash = curve.rfind('/');
    const bool extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    for (const std::string &stem : stems)
        paths.push_back(extension ? curve.substr(0, dot) + "-" + stem + curve.substr(dot)
                                  : curve + "-" + stem);
    return paths;
}

}  // namespace zavo_host
