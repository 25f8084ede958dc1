// Running the `zavo` program from a test: a shell command in a directory,
// its exit status and what it printed.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zavo_test {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string out, err;
};

inline std::string read_text(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_text(const fs::path &path, const std::string &text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string quoted(const std::string &s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs `program` with `args` in `dir`; stdout and stderr go through files
// named `capture`.stdout and `capture`.stderr there, removed afterwards.
inline Outcome run_program(const std::string &program, const fs::path &dir,
                           const std::vector<std::string> &args, const std::string &capture = "") {
    const fs::path out = dir / (capture + ".stdout"), err = dir / (capture + ".stderr");
    std::string command = "cd " + quoted(dir.string()) + " && " + quoted(program);
    for (const std::string &a : args) command += " " + quoted(a);
    command += " >" + quoted(out.string()) + " 2>" + quoted(err.string());
    Outcome r;
    const int raw = std::system(command.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = read_text(out);
    r.err = read_text(err);
    fs::remove(out);
    fs::remove(err);
    return r;
}

}  // namespace zavo_test
