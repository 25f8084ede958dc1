// Running the `zavo` program from a test: a shell command in a directory,
// its exit status and what it printed; a fixture giving each test a
// directory of its own, and measured-looking spectra written through
// `zavo eval`.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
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

// Function 0's parameters of blocking electrodes (DRC1) in series with a
// conducting sample with one relaxation (HN1), as a parameter file.  `scale`
// multiplies the conductivity and divides the relaxation time, as a
// temperature would.
inline std::string sample_truth(double scale = 1) {
    char text[256];
    std::snprintf(text, sizeof text,
                  R"({"R1": 1e10, "C1": 1e-9, "alphadrc1": 0.1, "sigmadc": %.17g, "epsinf": 3, )"
                  R"("Deltaeps1": 5, "alphaHN1": 0.2, "tauHN1": %.17g})",
                  1e-8 * scale, 1e-6 / scale);
    return text;
}

// A start for fits of that sample: six parameters varied, off its values,
// named as the descriptor spells them or in ASCII.
inline const char *const kSampleStart =
    R"({"R1": 1.5e10, "C1": 7e-10, "alphadrc1": {"value": 0.1, "vary": false},
  "σdc": 1.3e-8, "ε∞": {"value": 3.5, "min": 1, "max": 100},
  "Deltaeps1": 4, "alphaHN1": {"value": 0.2, "vary": false}, "tauHN1": 1.5e-6})";

// A fresh directory under /tmp named after `prefix`; empty if none could be
// made.
inline fs::path temporary_directory(const std::string &prefix) {
    std::string pattern = "/tmp/zavo-" + prefix + "-XXXXXX";
    return mkdtemp(pattern.data()) != nullptr ? fs::path(pattern) : fs::path();
}

// The model `zavo eval` printed (`csv`: its header, then frequency, eps',
// eps'' rows) as if measured: each part times `scale` and a fixed 0.5 %
// ripple, eps'' of every `negative`-th point negated (0: none), printed with
// `digits` significant digits.  "" (and a failure) on a row it cannot read.
inline std::string with_ripple(const std::string &csv, int digits = 10, double scale = 1,
                               std::size_t negative = 0) {
    std::istringstream in(csv);
    std::string line, out;
    std::getline(in, line);
    out = line + "\n";
    char row[128];
    for (std::size_t k = 0; std::getline(in, line); ++k) {
        double f, e1, e2;
        if (std::sscanf(line.c_str(), "%lf,%lf,%lf", &f, &e1, &e2) != 3) {
            ADD_FAILURE() << "not a row of eval's output: " << line;
            return "";
        }
        const double d = static_cast<double>(k);
        e1 *= scale * (1 + 0.005 * std::sin(1.7 * d));
        e2 *= scale * (1 + 0.005 * std::cos(2.3 * d));
        if (negative != 0 && k % negative == negative - 1) e2 = -e2;
        std::snprintf(row, sizeof row, "%.*g,%.*g,%.*g\n", digits, f, digits, e1, digits, e2);
        out += row;
    }
    return out;
}

#ifdef ZAVO_PROGRAM

// A test in a fresh directory under /tmp named after `prefix`, removed
// afterwards, where the program runs.
class ProgramTest : public testing::Test {
   protected:
    explicit ProgramTest(std::string prefix) : prefix_(std::move(prefix)) {}

    void SetUp() override {
        dir_ = temporary_directory(prefix_);
        ASSERT_FALSE(dir_.empty()) << "no directory for the test under /tmp";
    }
    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }

   public:
    fs::path path(const std::string &name) const { return dir_ / name; }

    Outcome run(const std::vector<std::string> &args) const {
        return run_program(ZAVO_PROGRAM, dir_, args);
    }

    // `zavo eval 0` of the parameter file `params` (in the directory) at
    // `freq` (start:stop:count) written to `name` as if measured (with_ripple).
    void write_measured(const std::string &name, const std::string &params, const std::string &freq,
                        int digits = 10, double scale = 1, std::size_t negative = 0) const {
        const Outcome r = run({"eval", "0", "--params", params, "--freq", freq});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string text = with_ripple(r.out, digits, scale, negative);
        ASSERT_FALSE(text.empty());
        write_text(path(name), text);
    }

    // The sample (sample_truth(scale)) measured at `freq` into `name`.
    void write_sample(const std::string &name, double scale, const std::string &freq) const {
        write_text(path("truth.json"), sample_truth(scale));
        write_measured(name, "truth.json", freq);
        fs::remove(path("truth.json"));
    }

    fs::path dir_;

   private:
    std::string prefix_;
};

#endif

}  // namespace zavo_test
