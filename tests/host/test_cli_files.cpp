// The `zavo` program never loses or corrupts a user's files: outputs never
// replace inputs or each other, are written like a Unix tool's (standard
// output, through links, into devices and FIFOs in place), and the files
// instruments and spreadsheets write read as the same spectrum.  Every case
// runs the built program and checks that every file it was not asked to
// write is byte for byte as before.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/times.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "data_dialects.h"
#include "data_file.h"
#include "program.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using zavo_test::Outcome;
using zavo_test::read_text;
using zavo_test::write_text;

// What a directory holds, recursively: each entry's type and content (a
// link's target, a regular file's bytes).
using Snapshot = std::map<std::string, std::string>;

Snapshot snapshot(const fs::path &dir) {
    Snapshot s;
    for (const auto &e : fs::recursive_directory_iterator(dir)) {
        const std::string name = e.path().lexically_relative(dir).string();
        struct stat st;
        lstat(e.path().c_str(), &st);
        if (S_ISLNK(st.st_mode)) s[name] = "link " + fs::read_symlink(e.path()).string();
        else if (S_ISREG(st.st_mode)) s[name] = "file " + read_text(e.path());
        else if (S_ISDIR(st.st_mode)) s[name] = "directory";
        else if (S_ISFIFO(st.st_mode)) s[name] = "fifo";
        else if (S_ISCHR(st.st_mode)) s[name] = "character device";
        else s[name] = "other";
    }
    return s;
}

class Files : public zavo_test::ProgramTest {
   public:
    Files() : ProgramTest("files") {}

    void SetUp() override {
        ProgramTest::SetUp();
        if (HasFatalFailure()) return;
        write_text(path("start.json"), zavo_test::kSampleStart);
        write_spectrum("good.csv");
    }

    // The model with a fixed 0.5 % ripple, as measured.
    void write_spectrum(const std::string &name, double scale = 1, int points = 40) const {
        write_sample(name, scale, "1e-2:1e7:" + std::to_string(points));
    }
};

// One case: what to add to the directory (beside good.csv and start.json),
// the command, its exit status and messages, the files it may write, and
// what else to check.
struct Case {
    const char *name;
    std::function<void(Files &)> setup;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> messages;  // each on stderr
    std::vector<std::string> writes;    // every other entry must be as before
    std::function<void(Files &, const Outcome &)> check;
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class FileCases : public Files, public testing::WithParamInterface<Case> {};

TEST_P(FileCases, LeaveEveryOtherFileAsItWas) {
    const Case &c = GetParam();
    if (c.setup) c.setup(*this);
    const Snapshot before = snapshot(dir_);
    const Outcome r = run(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    for (const std::string &m : c.messages)
        EXPECT_NE(r.err.find(m), std::string::npos) << m << "\n" << r.err;
    // (a run that writes a plot ends, under LeakSanitizer, with its report)
    if (c.status != 0 && c.messages.size() == 1 && c.writes.empty()) {
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    }
    Snapshot after = snapshot(dir_);
    for (const std::string &w : c.writes) {
        if (w.empty()) continue;
        if (before.count(w) == 0) {
            EXPECT_EQ(after.count(w), 1u) << w << " written";
        }
        after.erase(w);
    }
    Snapshot unchanged = before;
    for (const std::string &w : c.writes) unchanged.erase(w);
    EXPECT_EQ(after, unchanged) << "every input byte for byte as before, no temporary file";
    if (c.check) c.check(*this, r);
}

const std::vector<std::string> kFit = {"fit", "0", "good.csv", "--params", "start.json"};

std::vector<std::string> fit_with(std::vector<std::string> more) {
    std::vector<std::string> args = kFit;
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

void expect_type(const fs::path &p, mode_t type) {
    struct stat st;
    ASSERT_EQ(lstat(p.c_str(), &st), 0) << p;
    EXPECT_EQ(st.st_mode & S_IFMT, type) << p;
}

bool is_root() { return geteuid() == 0; }

// run1/sample.csv and run2/sample.csv, two spectra of one base name
void two_of_one_base_name(Files &f) {
    fs::create_directories(f.path("run1"));
    fs::create_directories(f.path("run2"));
    fs::rename(f.path("good.csv"), f.path("run1/sample.csv"));
    f.write_spectrum("run2/sample.csv", 2);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Outputs, FileCases,
    testing::Values(
        // no output ever replaces an input: a usage error, nothing runs
        Case{"out_is_the_data", nullptr, fit_with({"--out", "good.csv"}), 2,
             {"zavo: error: --out good.csv is the data file good.csv: an output never replaces an input"}, {}, nullptr},
        Case{"curve_is_the_data", nullptr, fit_with({"--curve", "./good.csv"}), 2,
             {"--curve ./good.csv is the data file good.csv"}, {}, nullptr},
        Case{"curve_is_the_second_data_file_of_a_series",
             [](Files &f) { f.write_spectrum("c-good.csv", 2); },
             {"fit", "0", "good.csv", "c-good.csv", "--params", "start.json", "--curve", "c.csv"},
             2, {"--curve c-good.csv is the data file c-good.csv"}, {}, nullptr},
        Case{"out_is_the_parameter_file", nullptr, fit_with({"--out", "start.json"}), 2,
             {"--out start.json is the file of --params start.json"}, {}, nullptr},
        Case{"out_is_a_link_to_the_data",
             [](Files &f) { fs::create_symlink("good.csv", f.path("link.json")); },
             fit_with({"--out", "link.json"}), 2, {"--out link.json is the data file good.csv"}, {}, nullptr},
        Case{"plot_is_a_link_to_the_params_in_another_directory",
             [](Files &f) {
                 fs::create_directory(f.path("sub"));
                 fs::create_symlink("../start.json", f.path("sub/p.png"));
             },
             fit_with({"--plot", "sub/p.png"}), 2, {"--plot sub/p.png is the file of --params start.json"}, {}, nullptr},
        Case{"curve_is_a_hard_link_to_the_data",
             [](Files &f) { fs::create_hard_link(f.path("good.csv"), f.path("hard.csv")); },
             fit_with({"--curve", "hard.csv"}), 2, {"--curve hard.csv is the data file good.csv"}, {}, nullptr},
        Case{"out_and_curve_the_same_file", nullptr, fit_with({"--out", "x.csv", "--curve", "sub/../x.csv"}), 2,
             {"--out x.csv and --curve sub/../x.csv are the same file"}, {}, nullptr},
        Case{"out_and_curve_both_standard_output", nullptr, fit_with({"--out", "-", "--curve", "-"}), 2,
             {"--out - and --curve -: only one output can go to standard output"}, {}, nullptr},
        Case{"curve_on_standard_output_for_several_files",
             [](Files &f) { f.write_spectrum("t2.csv", 2); },
             {"fit", "0", "good.csv", "t2.csv", "--params", "start.json", "--curve", "-"}, 2,
             {"--curve -: 2 data files give as many files, which need a file name"}, {}, nullptr},
        Case{"curves_of_several_files_into_a_descriptor",
             [](Files &f) { f.write_spectrum("t2.csv", 2); },
             {"fit", "0", "good.csv", "t2.csv", "--params", "start.json", "--curve", "/dev/stdout"}, 2,
             {"zavo: error: --curve /dev/stdout: 2 data files give as many files, which need a file name, not a "
              "device, FIFO or descriptor"}, {}, nullptr},
        Case{"starts_of_several_files_into_a_device",
             [](Files &f) { f.write_spectrum("t2.csv", 2); },
             {"fit", "0", "good.csv", "t2.csv", "--auto", "--save-start", "/dev/null"}, 2,
             {"zavo: error: --save-start /dev/null: 2 data files give as many files"}, {}, nullptr},
        Case{"start_on_standard_output_for_several_files",
             [](Files &f) { f.write_spectrum("t2.csv", 2); },
             {"fit", "0", "good.csv", "t2.csv", "--auto", "--save-start", "-"}, 2,
             {"zavo: error: --save-start -: 2 data files give as many files"}, {}, nullptr},
        Case{"eval_out_is_its_parameter_file", nullptr,
             {"eval", "0", "--params", "start.json", "--freq", "1:10:3", "--out", "start.json"}, 2,
             {"--out start.json is the file of --params start.json"}, {}, nullptr},
        Case{"guess_start_is_its_parameter_file", nullptr,
             {"guess", "0", "good.csv", "--params", "start.json", "--save-start", "start.json"}, 2,
             {"--save-start start.json is the file of --params start.json"}, {},
             [](Files &, const Outcome &r) { EXPECT_EQ(r.out, "") << "no estimates"; }},
        Case{"guess_start_is_the_data", nullptr, {"guess", "0", "good.csv", "--save-start", "good.csv"}, 2,
             {"--save-start good.csv is the data file good.csv"}, {}, nullptr},
        // an output that cannot be written is found before the first fit
        Case{"out_directory_missing", nullptr, fit_with({"--out", "no/such/r.json"}), 1,
             {"--out no/such/r.json: the directory no/such does not exist"}, {},
             [](Files &, const Outcome &r) { EXPECT_EQ(r.out, "") << "no fit ran"; }},
        Case{"out_directory_a_file", nullptr, fit_with({"--out", "good.csv/r.json"}), 1,
             {"zavo: error: --out good.csv/r.json: good.csv is not a directory"}, {}, nullptr},
        Case{"guess_start_directory_missing", nullptr, {"guess", "0", "good.csv", "--save-start", "no/s.json"}, 1,
             {"--save-start no/s.json: the directory no does not exist"}, {},
             [](Files &, const Outcome &r) { EXPECT_EQ(r.out, "") << "no estimates"; }},
        Case{"curve_is_a_directory", [](Files &f) { fs::create_directory(f.path("d")); },
             fit_with({"--curve", "d"}), 1, {"--curve d: is a directory"}, {}, nullptr},
        // of several files too, where the stems would be added to no name
        Case{"curves_of_several_files_into_a_directory", [](Files &f) { f.write_spectrum("t2.csv", 2); },
             {"fit", "0", "good.csv", "t2.csv", "--params", "start.json", "--curve", "."}, 1,
             {"zavo: error: --curve .: is a directory"}, {}, nullptr},
        Case{"starts_of_several_files_into_a_directory", [](Files &f) { f.write_spectrum("t2.csv", 2); },
             {"fit", "0", "good.csv", "t2.csv", "--auto", "--save-start", "./"}, 1,
             {"zavo: error: --save-start ./: is a directory"}, {}, nullptr},
        Case{"out_directory_read_only",
             [](Files &f) {
                 fs::create_directory(f.path("ro"));
                 fs::permissions(f.path("ro"), fs::perms::owner_read | fs::perms::owner_exec);
             },
             fit_with({"--out", "ro/r.json"}), is_root() ? 0 : 1,
             {is_root() ? "" : "--out ro/r.json: cannot write in the directory ro"},
             {is_root() ? "ro/r.json" : ""}, nullptr},
        // written like a Unix tool
        Case{"out_on_standard_output", nullptr, fit_with({"--out", "-"}), 0, {"converged"}, {},
             [](Files &f, const Outcome &r) {
                 EXPECT_FALSE(fs::exists(f.path("-")));
                 const Json result = Json::parse(r.out);  // the report went to stderr
                 EXPECT_EQ(result["fits"][0]["data"], "good.csv");
             }},
        Case{"curve_on_standard_output", nullptr, fit_with({"--curve", "-", "--out", "r.json"}), 0, {"converged"},
             {"r.json"},
             [](Files &f, const Outcome &r) {
                 EXPECT_FALSE(fs::exists(f.path("-")));
                 EXPECT_EQ(r.out.substr(0, 31), "frequency_hz,eps_real,eps_imag,");
                 EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 41);
             }},
        // a start file on standard output is a parameter file alone, the report beside it on stderr
        Case{"guess_start_on_standard_output", nullptr, {"guess", "0", "good.csv", "--save-start", "-"}, 0,
             {"good.csv: DRC-DRC-(3HN|1UDR), estimates"}, {},
             [](Files &f, const Outcome &r) {
                 EXPECT_FALSE(fs::exists(f.path("-")));
                 EXPECT_TRUE(Json::parse(r.out).contains("σdc")) << r.out;
             }},
        Case{"auto_start_on_standard_output", nullptr,
             {"fit", "0", "good.csv", "--auto", "--jobs", "2", "--save-start", "-"}, 0, {"candidates"}, {},
             [](Files &f, const Outcome &r) {
                 EXPECT_FALSE(fs::exists(f.path("-")));
                 EXPECT_TRUE(Json::parse(r.out).contains("σdc")) << r.out;
             }},
        Case{"auto_start_and_json_on_standard_output", nullptr,
             {"fit", "0", "good.csv", "--auto", "--json", "--save-start", "-"}, 2,
             {"zavo: error: --json and --save-start - would both write to standard output"}, {}, nullptr},
        Case{"eval_out_on_standard_output", nullptr, {"eval", "0", "--freq", "1:10:3", "--out", "-"}, 0, {}, {},
             [](Files &f, const Outcome &r) {
                 EXPECT_FALSE(fs::exists(f.path("-")));
                 EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 4);
             }},
        Case{"out_through_a_link",
             [](Files &f) {
                 write_text(f.path("results/target.json"), "old");
                 fs::create_symlink("results/target.json", f.path("r.json"));
             },
             fit_with({"--out", "r.json"}), 0, {}, {"results/target.json"},
             [](Files &f, const Outcome &) {
                 expect_type(f.path("r.json"), S_IFLNK);
                 EXPECT_EQ(Json::parse(read_text(f.path("results/target.json")))["fits"].size(), 1u);
             }},
        Case{"out_through_a_dangling_link_of_links",
             [](Files &f) {
                 fs::create_directory(f.path("results"));
                 fs::create_symlink("results/second", f.path("r.json"));
                 fs::create_symlink("new.json", f.path("results/second"));
             },
             fit_with({"--out", "r.json"}), 0, {}, {"results/new.json"},
             [](Files &f, const Outcome &) {
                 expect_type(f.path("r.json"), S_IFLNK);
                 expect_type(f.path("results/second"), S_IFLNK);
                 EXPECT_EQ(Json::parse(read_text(f.path("results/new.json")))["fits"].size(), 1u);
             }},
        Case{"out_into_a_character_device",
             [](Files &f) {
                 // the null device's numbers, in the test's own directory; a
                 // user who may not make a device links to the system's
                 if (is_root()) ASSERT_EQ(mknod(f.path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
                 else fs::create_symlink("/dev/null", f.path("null"));
             },
             fit_with({"--out", "null", "--curve", "null"}), 0, {}, {},
             [](Files &f, const Outcome &) {
                 expect_type(f.path("null"), is_root() ? S_IFCHR : S_IFLNK);
             }},
        // as /dev/stdout is a link to a device: the link stays, the device stays
        Case{"out_through_a_link_to_a_character_device",
             [](Files &f) {
                 if (is_root()) ASSERT_EQ(mknod(f.path("tty").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
                 else write_text(f.path("tty"), "");
                 fs::create_symlink("tty", f.path("stdout"));
             },
             fit_with({"--out", "stdout"}), 0, {}, {is_root() ? "" : "tty"},
             [](Files &f, const Outcome &) {
                 expect_type(f.path("stdout"), S_IFLNK);
                 if (is_root()) expect_type(f.path("tty"), S_IFCHR);
             }},
        Case{"curves_of_files_with_one_base_name",
             two_of_one_base_name,
             {"fit", "0", "run1/sample.csv", "run2/sample.csv", "--params", "start.json", "--curve", "c.csv"}, 0, {},
             {"c-run1_sample.csv", "c-run2_sample.csv"},
             [](Files &f, const Outcome &) {
                 EXPECT_NE(read_text(f.path("c-run1_sample.csv")), read_text(f.path("c-run2_sample.csv")));
             }},
        // the directory's name, not the path's last step
        Case{"curves_of_files_with_one_base_name_through_dot_and_dot_dot",
             two_of_one_base_name,
             {"fit", "0", "run1/./sample.csv", "run1/../run2/sample.csv", "--params", "start.json", "--curve",
              "c.csv"}, 0, {}, {"c-run1_sample.csv", "c-run2_sample.csv"}, nullptr},
        // columns by their names, never by place where the names say otherwise
        Case{"columns_named_out_of_order",
             [](Files &f) {
                 std::istringstream in(read_text(f.path("good.csv")));
                 std::string line, out = "eps_imag,frequency_hz,eps_real\n";
                 std::getline(in, line);
                 while (std::getline(in, line)) {
                     const std::size_t a = line.find(','), b = line.rfind(',');
                     out += line.substr(b + 1) + "," + line.substr(0, a) + "," + line.substr(a + 1, b - a - 1) + "\n";
                 }
                 write_text(f.path("swapped.csv"), out);
             },
             {"fit", "0", "swapped.csv", "--params", "start.json", "--out", "r.json"}, 0, {}, {"r.json"},
             [](Files &f, const Outcome &) {
                 const Outcome plain = f.run(fit_with({"--out", "plain.json"}));
                 ASSERT_EQ(plain.status, 0) << plain.err;
                 EXPECT_EQ(Json::parse(read_text(f.path("r.json")))["fits"][0]["chi2"],
                           Json::parse(read_text(f.path("plain.json")))["fits"][0]["chi2"]);
             }},
        Case{"wide_header_without_names", [](Files &f) { write_text(f.path("w.csv"), "T,a,b,c\n300,1,2,3\n"); },
             {"fit", "0", "w.csv", "--params", "start.json", "--out", "r.json"}, 1,
             {"w.csv:1: the header names no column of frequency among 4 columns: choose the columns with --columns"},
             {}, nullptr},
        Case{"utf16_without_a_mark",
             [](Files &f) { write_text(f.path("u.csv"), std::string("f\0,\0e\0", 6)); },
             {"fit", "0", "u.csv", "--params", "start.json"}, 1, {"u.csv:1: a NUL byte", "UTF-16"}, {}, nullptr},
        // a series keeps what it finished
        Case{"series_with_an_unreadable_file",
             [](Files &f) {
                 write_text(f.path("z.csv"), "1,2,3\n10,2,abc\n");
                 f.write_spectrum("t3.csv", 4);
             },
             {"fit", "0", "good.csv", "z.csv", "t3.csv", "--params", "start.json", "--out", "r.json", "--curve",
              "c.csv", "--plot", "p.svg"},
             1, {"zavo: error: z.csv:2:3: eps_imag: 'abc' is not a number"},
             {"r.json", "c-good.csv", "c-t3.csv", "p.svg"},
             [](Files &f, const Outcome &r) {
                 const Json fits = Json::parse(read_text(f.path("r.json")))["fits"];
                 ASSERT_EQ(fits.size(), 3u);
                 EXPECT_EQ(fits[0]["data"], "good.csv");
                 EXPECT_TRUE(fits[0]["converged"].get<bool>());
                 EXPECT_EQ(fits[1], Json::parse(R"({"data": "z.csv", "error": "z.csv:2:3: eps_imag: 'abc' is not a number"})"));
                 EXPECT_EQ(fits[2]["data"], "t3.csv");
                 // the fit after the file that gave none starts from the last result
                 for (const auto &[name, p] : fits[2]["parameters"].items())
                     EXPECT_EQ(p["start"], fits[0]["parameters"][name]["value"]) << name;
                 EXPECT_NE(r.out.find("== good.csv"), std::string::npos) << r.out;
                 EXPECT_NE(r.out.find("== t3.csv"), std::string::npos) << r.out;
             }},
        Case{"independent_fits_with_a_file_that_cannot_be_fitted",
             [](Files &f) {
                 write_text(f.path("neg.csv"), "f,eps',eps''\n1,2,3\n2,2,3\n3,2,3\n4,2,3\n5,2,3\n6,2,3\n7,2,-3\n");
                 f.write_spectrum("t3.csv", 4);
             },
             {"fit", "0", "neg.csv", "good.csv", "t3.csv", "--params", "start.json", "--jobs", "2", "--out", "r.json"},
             1, {"zavo: error: neg.csv:8: eps'' = -3", "log weighting needs positive values"}, {"r.json"},
             [](Files &f, const Outcome &) {
                 const Json fits = Json::parse(read_text(f.path("r.json")))["fits"];
                 ASSERT_EQ(fits.size(), 3u);
                 EXPECT_EQ(fits[0]["data"], "neg.csv");
                 EXPECT_NE(fits[0]["error"].get<std::string>().find("log weighting needs positive values"),
                           std::string::npos);
                 EXPECT_EQ(fits[1]["data"], "good.csv");
                 EXPECT_EQ(fits[2]["data"], "t3.csv");
                 EXPECT_FALSE(fits[2].contains("error"));
             }},
        // the entries in the order of the files, whichever fit ends first
        Case{"independent_fits_with_unreadable_files_between",
             [](Files &f) {
                 write_text(f.path("z.csv"), "1,2,3\n10,2,abc\n");
                 f.write_spectrum("t3.csv", 4);
             },
             {"fit", "0", "good.csv", "z.csv", "t3.csv", "nowhere.csv", "--params", "start.json", "--jobs", "3",
              "--out", "r.json", "--curve", "c.csv", "--json"},
             1, {"zavo: error: z.csv:2:3: eps_imag: 'abc' is not a number", "zavo: error: nowhere.csv: cannot read"},
             {"r.json", "c-good.csv", "c-t3.csv"},
             [](Files &f, const Outcome &r) {
                 const Json fits = Json::parse(read_text(f.path("r.json")))["fits"];
                 ASSERT_EQ(fits.size(), 4u);
                 EXPECT_EQ(fits[0]["data"], "good.csv");
                 EXPECT_EQ(fits[1], Json::parse(R"({"data": "z.csv", "error": "z.csv:2:3: eps_imag: 'abc' is not a number"})"));
                 EXPECT_EQ(fits[2]["data"], "t3.csv");
                 EXPECT_EQ(fits[3]["data"], "nowhere.csv");
                 EXPECT_TRUE(fits[3].contains("error"));
                 // --json prints the same entries, one a line
                 std::istringstream lines(r.out);
                 std::string line;
                 for (const Json &fit : fits) {
                     ASSERT_TRUE(std::getline(lines, line));
                     EXPECT_EQ(Json::parse(line), fit);
                 }
                 EXPECT_FALSE(std::getline(lines, line)) << line;
             }},
        Case{"series_of_which_no_file_can_be_read",
             [](Files &f) { write_text(f.path("z.csv"), "1,2,3\n10,2,abc\n"); },
             {"fit", "0", "z.csv", "nowhere.csv", "--params", "start.json", "--out", "r.json"}, 1,
             {"zavo: error: z.csv:2:3:", "zavo: error: nowhere.csv: cannot read",
              "zavo: error: none of the 2 files gave a fit; nothing is written\n"}, {}, nullptr},
        // so does one that chooses its models: spectra side by side, the
        // entries in the order of the files; continued, the spectrum after
        // a failed one starts from the model of the last that gave a fit
        Case{"auto_fits_with_an_unreadable_file_between",
             [](Files &f) {
                 write_text(f.path("z.csv"), "1,2,3\n10,2,abc\n");
                 f.write_spectrum("t3.csv", 4);
             },
             {"fit", "0", "good.csv", "z.csv", "t3.csv", "--auto", "--jobs", "3", "--out", "r.json",
              "--save-start", "st.json", "--json"},
             1, {"zavo: error: z.csv:2:3: eps_imag: 'abc' is not a number"},
             {"r.json", "st-good.json", "st-t3.json"},
             [](Files &f, const Outcome &r) {
                 const Json fits = Json::parse(read_text(f.path("r.json")))["fits"];
                 ASSERT_EQ(fits.size(), 3u);
                 EXPECT_EQ(fits[0]["data"], "good.csv");
                 EXPECT_EQ(fits[1], Json::parse(R"({"data": "z.csv", "error": "z.csv:2:3: eps_imag: 'abc' is not a number"})"));
                 EXPECT_EQ(fits[2]["data"], "t3.csv");
                 std::istringstream lines(r.out);
                 std::string line;
                 for (const Json &fit : fits) {
                     ASSERT_TRUE(std::getline(lines, line));
                     EXPECT_EQ(Json::parse(line), fit);
                 }
                 for (const Json &fit : {fits[0], fits[2]})
                     EXPECT_GT(fit["auto"]["candidates"].size(), 1u) << fit["data"];
             }},
        Case{"auto_continued_past_an_unreadable_file",
             [](Files &f) {
                 write_text(f.path("z.csv"), "1,2,3\n10,2,abc\n");
                 f.write_spectrum("t3.csv", 4);
             },
             {"fit", "0", "good.csv", "z.csv", "t3.csv", "--auto", "--continue", "--out", "r.json"},
             1, {"zavo: error: z.csv:2:3: eps_imag: 'abc' is not a number"}, {"r.json"},
             [](Files &f, const Outcome &r) {
                 const Json fits = Json::parse(read_text(f.path("r.json")))["fits"];
                 ASSERT_EQ(fits.size(), 3u);
                 EXPECT_TRUE(fits[1].contains("error"));
                 const Json &first = fits[0]["auto"], &third = fits[2]["auto"];
                 ASSERT_EQ(third["candidates"].size(), 1u);
                 EXPECT_EQ(third["candidates"][0]["elements"],
                           first["candidates"][first["chosen"].get<std::size_t>()]["elements"]);
                 EXPECT_NE(r.out.find("== t3.csv"), std::string::npos) << r.out;
             }},
        // parameter files
        Case{"parameter_of_the_other_function",
             [](Files &f) { write_text(f.path("p.json"), R"({"R1": 1e10, "tauD": 1e-6})"); },
             {"fit", "0", "good.csv", "--params", "p.json"}, 1,
             {"p.json:1:14: parameter 'tauD': unknown for function 0 (DRC-DRC-(3HN|1UDR)): τD belongs to function 1"},
             {}, nullptr},
        Case{"parameter_misspelt", [](Files &f) { write_text(f.path("p.json"), R"({"alphdrc1": 0.1})"); },
             {"fit", "0", "good.csv", "--params", "p.json"}, 1, {"did you mean alphadrc1?"}, {}, nullptr},
        Case{"parameter_misspelt_in_greek", [](Files &f) { write_text(f.path("p.json"), R"({"τHN": 1e-6})"); },
             {"fit", "0", "good.csv", "--params", "p.json"}, 1, {"did you mean τHN1, τHN2 or τHN3?"}, {}, nullptr},
        Case{"parameter_far_from_every_name", [](Files &f) { write_text(f.path("p.json"), R"({"temperature": 300})"); },
             {"fit", "0", "good.csv", "--params", "p.json"}, 1, {"its parameters are R1 C1 alphadrc1"}, {}, nullptr},
        Case{"parameter_name_of_five_megabytes",
             [](Files &f) { write_text(f.path("p.json"), "{\"" + std::string(5 << 20, 'x') + "\": 1}"); },
             {"fit", "0", "good.csv", "--params", "p.json"}, 1,
             {"parameter '" + std::string(80, 'x') + "...': unknown"}, {},
             [](Files &, const Outcome &r) { EXPECT_LT(r.err.size(), 2000u); }},
        Case{"eighty_thousand_unknown_parameters",
             [](Files &f) {
                 std::string text = "{";
                 for (int i = 0; i < 80000; ++i) text += (i ? ",\n\"x" : "\"x") + std::to_string(i) + "\": 1";
                 write_text(f.path("p.json"), text + "}");
             },
             {"fit", "0", "good.csv", "--params", "p.json"}, 1, {"p.json:1:2: parameter 'x0': unknown"}, {},
             nullptr}),
    [](const testing::TestParamInfo<Case> &info) { return info.param.name; });
// clang-format on

// A FIFO is written in place, never renamed over; a reader takes the result.
TEST_F(Files, WritesIntoAFifoInPlace) {
    ASSERT_EQ(mkfifo(path("out.fifo").c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = read_text(path("out.fifo")); });
    const Outcome r = run(fit_with({"--out", "out.fifo"}));
    // release the reader should the program never have opened the FIFO
    const int fd = open(path("out.fifo").c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) close(fd);
    reader.join();
    EXPECT_EQ(r.status, 0) << r.err;
    expect_type(path("out.fifo"), S_IFIFO);
    EXPECT_EQ(Json::parse(received)["fits"].size(), 1u);
}

// /dev/stdout and /dev/stderr into a pipe are links to a descriptor that
// name no file ("pipe:[1234]"): the output goes into the pipe, as `-` does.
TEST_F(Files, WritesThroughDevStdoutIntoAPipe) {
    for (const char *option : {"--out", "--curve"})
        for (const char *name : {"/dev/stdout", "/dev/stderr"}) {
            const std::string into = std::string(name) == "/dev/stdout" ? "" : "2>&1 >/dev/null ";
            const std::string command = "cd " + zavo_test::quoted(dir_.string()) + " && { " +
                                        zavo_test::quoted(ZAVO_PROGRAM) +
                                        " fit 0 good.csv --params start.json --quiet " + option +
                                        " " + name + " " + into + "; echo $? >status; } | cat >got";
            ASSERT_EQ(std::system(command.c_str()), 0);
            EXPECT_EQ(read_text(path("status")), "0\n") << option << " " << name;
            const std::string got = read_text(path("got"));
            EXPECT_EQ(got.rfind(std::string(option) == "--out" ? "{" : "frequency_hz,", 0), 0u)
                << option << " " << name << ": " << got.substr(0, 200);
        }
}

// A descriptor's link to a file (/dev/stdout of `>> log`) is written
// through the descriptor, at its offset: a log appended to keeps what it
// held, and a file the descriptor only reads is not written at all.
TEST_F(Files, WritesThroughADescriptorIntoTheFileItHasOpen) {
    const Outcome plain = run({"eval", "0", "--freq", "1:10:3"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    const struct {
        const char *name, *redirection;
    } appended[] = {{"/dev/stdout", ">>log"}, {"/dev/stderr", "2>>log"}, {"/dev/fd/3", "3>>log"}};
    for (const auto &c : appended) {
        write_text(path("log"), "before\n");
        const std::string command = "cd " + zavo_test::quoted(dir_.string()) + " && " +
                                    zavo_test::quoted(ZAVO_PROGRAM) +
                                    " eval 0 --freq 1:10:3 --out " + c.name + " " + c.redirection;
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        EXPECT_EQ(read_text(path("log")), "before\n" + plain.out) << command;
    }
    const std::string good = read_text(path("good.csv"));
    const Outcome r =
        zavo_test::run_program("sh", dir_,
                               {"-c", "exec \"$0\" \"$@\" <good.csv", ZAVO_PROGRAM, "eval", "0",
                                "--freq", "1:10:3", "--out", "/dev/stdin"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zavo: error: --out /dev/stdin: descriptor 0 is open for reading only\n");
    EXPECT_EQ(read_text(path("good.csv")), good);
}

// An output whose name is as long as a name may be (255 bytes), or whose
// path is as long as a path may be, is written: its temporary file's name is
// cut short to fit beside it.
TEST_F(Files, AnOutputOfTheLongestNameOrPathIsWritten) {
    std::string deep;
    while (deep.size() < 3900) deep += std::string(deep.empty() ? "" : "/") + std::string(200, 'd');
    fs::create_directories(path(deep));
    const std::string in_deep = deep + "/" + std::string(4090 - deep.size() - 1 - 5, 'r');
    // the cut falls within the ε of the second
    const std::vector<std::string> stems = {
        std::string(250, 'r'), std::string(243, 'r') + "ε" + std::string(3, 's'), in_deep};
    for (const std::string &stem : stems)
        for (const char *extension : {".json", ".png"}) {
            const std::string name = stem + extension;
            const Outcome r =
                run(fit_with({std::string(extension) == ".json" ? "--out" : "--plot", name}));
            EXPECT_EQ(r.status, 0) << name.size() << ": " << r.err.substr(0, 300);
            // a path too long to be made absolute: looked for from the directory
            const std::string look =
                "cd " + zavo_test::quoted(dir_.string()) + " && test -f " + zavo_test::quoted(name);
            EXPECT_EQ(std::system(look.c_str()), 0) << name.size();
        }
}

// Standard output closed early (a pipe into `head`): the program ends on
// SIGPIPE, and the content that waited for standard output is removed.
TEST_F(Files, AClosedPipeLeavesNoTemporaryFile) {
    write_spectrum("big.csv", 1, 2000);
    fs::create_directory(path("tmp"));
    const std::string command =
        "cd " + zavo_test::quoted(dir_.string()) +
        " && TMPDIR=" + zavo_test::quoted(path("tmp").string()) + " " +
        zavo_test::quoted(ZAVO_PROGRAM) +
        " fit 0 big.csv --params start.json --curve - 2>/dev/null | head -c 10 >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(fs::is_empty(path("tmp")));
}

// A disk that cannot take an output (here a file-size limit of 2 KB: the
// write fails with EFBIG, as it would with ENOSPC) fails the command with
// the reason and leaves the file it would have replaced as it was: the
// result file of one fit and of a series, the curve and each format of plot
// (PLplot's own writes included).
TEST_F(Files, AnOutputTheDiskCannotTakeFailsWithTheReasonAndKeepsTheOldFile) {
    write_spectrum("more.csv", 2);
    const std::vector<std::vector<std::string>> cases = {
        {"--out", "r.json"},  {"more.csv", "--out", "r.json"},
        {"--curve", "c.csv"}, {"--plot", "p.png"},
        {"--plot", "p.svg"},  {"--plot", "p.pdf"}};
    for (const std::vector<std::string> &extra : cases) {
        const std::string &name = extra.back();
        write_text(path(name), "the file before\n");
        std::string command =
            "cd " + zavo_test::quoted(dir_.string()) + " && trap '' XFSZ && ulimit -f 4 && " +
            zavo_test::quoted(ZAVO_PROGRAM) + " fit 0 good.csv --params start.json --quiet";
        for (const std::string &a : extra) command += " " + zavo_test::quoted(a);
        const int raw = std::system((command + " 2>err.txt").c_str());
        const std::string err = read_text(path("err.txt"));
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1) << name << ": " << err;
        EXPECT_NE(err.find(name + ": "), std::string::npos) << err;
        EXPECT_NE(err.find("File too large"), std::string::npos) << err;
        EXPECT_EQ(read_text(path(name)), "the file before\n") << name;
        for (const auto &entry : fs::directory_iterator(dir_))
            EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos)
                << entry.path();
    }
}

// A file replaced keeps its permissions, through a link too.
TEST_F(Files, AReplacedFileKeepsItsMode) {
    const struct {
        const char *name;
        mode_t mode;
    } kept[] = {{"private.json", 0600}, {"script.sh", 0755}};
    for (const auto &k : kept) {
        write_text(path(k.name), "before\n");
        ASSERT_EQ(chmod(path(k.name).c_str(), k.mode), 0);
    }
    ASSERT_EQ(symlink("script.sh", path("link.json").c_str()), 0);
    for (const char *out : {"private.json", "link.json"})
        ASSERT_EQ(run(fit_with({"--out", out, "--quiet"})).status, 0) << out;
    for (const auto &k : kept) {
        struct stat st;
        ASSERT_EQ(stat(path(k.name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, k.mode) << k.name;
        EXPECT_NE(read_text(path(k.name)), "before\n") << k.name;
    }
}

// A file the user may not write is left as it is, as a shell's > would
// leave it, though its directory would take the new one.  Root writes any
// file, so under root (as in CI) the program runs as nobody.
TEST_F(Files, AFileTheUserMayNotWriteIsNotReplaced) {
    write_text(path("read-only.json"), "before\n");
    ASSERT_EQ(chmod(path("read-only.json").c_str(), 0444), 0);
    std::vector<std::string> args = fit_with({"--out", "read-only.json"});
    std::string program = ZAVO_PROGRAM;
    if (is_root()) {
        ASSERT_EQ(chmod(path("").c_str(), 0777), 0);
        const std::vector<std::string> as_nobody = {"--reuid=65534", "--regid=65534",
                                                    "--clear-groups", ZAVO_PROGRAM};
        if (zavo_test::run_program("setpriv", path(""), {as_nobody.begin(), as_nobody.end()},
                                   "nobody")
                .status != 2)  // zavo with no command: a usage error
            GTEST_SKIP() << "the program cannot run as nobody here (setpriv, or the build's "
                            "directories closed to others)";
        args.insert(args.begin(), as_nobody.begin(), as_nobody.end());
        program = "setpriv";
    }
    const Outcome r = zavo_test::run_program(program, path(""), args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("--out read-only.json: cannot write to it: Permission denied"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(read_text(path("read-only.json")), "before\n");
}

// A data file whose name is not UTF-8 (Linux allows any bytes) is fitted and
// its result written, the name with U+FFFD for the byte JSON cannot hold.
TEST_F(Files, ANameThatIsNotUtf8IsWrittenWithAReplacementCharacter) {
    fs::copy_file(path("good.csv"), path("bad\xffname.csv"));
    const Outcome r = run(
        {"fit", "0", "bad\xffname.csv", "--params", "start.json", "--out", "r.json", "--quiet"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json fit = Json::parse(read_text(path("r.json")))["fits"][0];
    EXPECT_EQ(fit["data"], "bad\xef\xbf\xbdname.csv");
    EXPECT_TRUE(fit["converged"].get<bool>());
}

// The same spectrum in every dialect the reader takes fits to the same bits.
TEST_F(Files, EveryDialectFitsTheSame) {
    const zavo_host::Expected<zavo_host::Spectrum> s =
        zavo_host::read_spectrum(read_text(path("good.csv")), "good.csv");
    ASSERT_TRUE(s.ok());
    const Outcome plain = run(fit_with({"--out", "plain.json"}));
    ASSERT_EQ(plain.status, 0) << plain.err;
    Json expected = Json::parse(read_text(path("plain.json")))["fits"][0];
    for (const zavo_test::DataDialect &d : zavo_test::data_dialects()) {
        const std::string name = std::string(d.name) + ".txt";
        write_text(path(name), d.write(s.value()));
        const Outcome r = run({"fit", "0", name, "--params", "start.json", "--out", "r.json"});
        ASSERT_EQ(r.status, 0) << d.name << ": " << r.err;
        Json fit = Json::parse(read_text(path("r.json")))["fits"][0];
        EXPECT_EQ(fit["data"], name);
        for (const char *volatile_member : {"data", "seconds", "data_sha256", "command_line"}) {
            fit.erase(volatile_member);
            expected.erase(volatile_member);
        }
        EXPECT_EQ(fit, expected) << d.name;
    }
}

// eval --with sigma, in S/m, fitted with --sigma-si and nothing varied: the
// one eps0 makes the round trip exact but for the last bits.
TEST_F(Files, ConductivityRoundTripUsesOneVacuumPermittivity) {
    write_text(path("truth.json"), zavo_test::sample_truth());
    const Outcome e =
        run({"eval", "0", "--params", "truth.json", "--freq", "1e-2:1e7:40", "--with", "sigma"});
    ASSERT_EQ(e.status, 0) << e.err;
    std::istringstream in(e.out);
    std::string line, si = "frequency_hz,eps_real,sigma_real_s_per_m\n";
    std::getline(in, line);
    while (std::getline(in, line)) {
        double f, e1, e2, s1, s2;
        ASSERT_EQ(std::sscanf(line.c_str(), "%lf,%lf,%lf,%lf,%lf", &f, &e1, &e2, &s1, &s2), 5);
        si += zavo_test::number_text(f) + "," + zavo_test::number_text(e1) + "," +
              zavo_test::number_text(s1 * 100) + "\n";
    }
    write_text(path("si.csv"), si);
    Json fixed = Json::parse(zavo_test::sample_truth());
    for (auto &[name, value] : fixed.items()) value = {{"value", value}, {"vary", false}};
    write_text(path("fixed.json"), fixed.dump());
    for (const std::vector<std::string> &flag :
         {std::vector<std::string>{"--sigma-si"}, std::vector<std::string>{}}) {
        std::vector<std::string> args = {"fit",        "0",     "si.csv", "--params",
                                         "fixed.json", "--out", "r.json"};
        args.insert(args.end(), flag.begin(), flag.end());
        const Outcome r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        // 2.1e-19 with CODATA 2018's 8.8541878128e-12 F/m
        EXPECT_LT(Json::parse(read_text(path("r.json")))["fits"][0]["chi2"].get<double>(), 1e-28);
    }
}

// The program started in `dir` with its output into files in `capture`.
struct Running {
    pid_t pid = -1;
    fs::path out, err;
};

// The signals the program handles start as a terminal's shell leaves them,
// at their defaults, whatever the test runs under; `ignored` (if not 0)
// starts ignored, as nohup leaves SIGHUP.
Running start(const fs::path &dir, const fs::path &capture, const std::vector<std::string> &args,
              int ignored = 0, bool as_nobody = false) {
    Running r;
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        if (signal_number != ignored) sigaddset(&defaults, signal_number);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    struct sigaction ignore, before;
    std::memset(&ignore, 0, sizeof ignore);
    ignore.sa_handler = SIG_IGN;
    if (ignored != 0) sigaction(ignored, &ignore, &before);
    r.out = capture / "stdout";
    r.err = capture / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, r.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, r.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // as nobody: setpriv changes the user and runs the program in its place
    const std::string program = as_nobody ? "/usr/bin/setpriv" : ZAVO_PROGRAM;
    std::vector<std::string> all = {program};
    if (as_nobody)
        all.insert(all.end(),
                   {"--reuid=65534", "--regid=65534", "--clear-groups", std::string(ZAVO_PROGRAM)});
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    // the child starts in `dir`
    const fs::path here = fs::current_path();
    fs::current_path(dir);
    if (posix_spawn(&r.pid, program.c_str(), &actions, &attributes, argv.data(), environ) != 0)
        r.pid = -1;
    fs::current_path(here);
    if (ignored != 0) sigaction(ignored, &before, nullptr);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return r;
}

int exit_status(pid_t pid) {
    int raw = 0;
    waitpid(pid, &raw, 0);
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// Whether `dir` holds a temporary file of the output named `of`.
bool holds_a_temporary(const fs::path &dir, const std::string &of) {
    for (const auto &e : fs::recursive_directory_iterator(dir))
        if (e.path().filename().string().rfind(of + ".tmp-", 0) == 0) return true;
    return false;
}

class Interrupted : public Files, public testing::WithParamInterface<int> {
   public:
    void SetUp() override {
        Files::SetUp();
        if (HasFatalFailure()) return;
        capture_ = zavo_test::temporary_directory("capture");
        ASSERT_FALSE(capture_.empty());
        // a long series of noisy spectra
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = "s" + std::to_string(100 + i) + ".csv";
            write_spectrum(name, std::pow(1.1, i));
            data_.push_back(name);
        }
    }
    void TearDown() override {
        if (!capture_.empty()) fs::remove_all(capture_);
        Files::TearDown();
    }

    static constexpr int kFiles = 40;
    fs::path capture_;
    std::vector<std::string> data_;
};

// A real signal to a running series: the fit under way is abandoned, the
// entries that finished are written and the program exits 130, leaving no
// temporary file and every input as it was.  The fits are printed as they
// end.  So for a series that chooses its models, spectra side by side.
TEST_P(Interrupted, SeriesWritesWhatItFinished) {
    const std::vector<std::vector<std::string>> ways = {
        {}, {"--auto", "--jobs", "2", "--save-start", "st.json"}};
    for (const std::vector<std::string> &way : ways) {
        const bool automatic = !way.empty();
        SCOPED_TRACE(automatic ? "--auto" : "--params");
        std::vector<std::string> args = {"fit", "0"};
        args.insert(args.end(), data_.begin(), data_.end());
        if (!automatic) args.insert(args.end(), {"--params", "start.json"});
        args.insert(args.end(), way.begin(), way.end());
        args.insert(args.end(), {"--out", "r.json", "--curve", "c.csv"});
        const Snapshot before = snapshot(dir_);
        const Running r = start(dir_, capture_, args);
        ASSERT_GT(r.pid, 0);
        // the first fit's report is printed as soon as it ends
        while (read_text(r.out).find("== s100.csv") == std::string::npos &&
               waitpid(r.pid, nullptr, WNOHANG) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(kill(r.pid, GetParam()), 0);
        EXPECT_EQ(exit_status(r.pid), 130) << read_text(r.err);
        EXPECT_NE(read_text(r.err).find("zavo: error: interrupted after "), std::string::npos)
            << read_text(r.err);

        const Json fits = Json::parse(read_text(path("r.json")))["fits"];
        ASSERT_GE(fits.size(), 1u);
        ASSERT_LT(fits.size(), static_cast<std::size_t>(kFiles)) << "the series stopped";
        Snapshot after = snapshot(dir_);
        after.erase("r.json");
        for (std::size_t i = 0; i < fits.size(); ++i) {
            EXPECT_EQ(fits[i]["data"], data_[i]);
            EXPECT_EQ(fits[i].contains("auto"), automatic);
            const std::string stem = "-s" + std::to_string(100 + i);
            EXPECT_EQ(after.erase("c" + stem + ".csv"), 1u) << stem;
            EXPECT_EQ(after.erase("st" + stem + ".json"), automatic ? 1u : 0u) << stem;
            // the report printed each of them
            EXPECT_NE(read_text(r.out).find("== " + data_[i]), std::string::npos) << data_[i];
        }
        EXPECT_EQ(after, before) << "every input as it was, no temporary file";
        // the next way starts from the inputs alone
        for (const auto &[name, what] : snapshot(dir_))
            if (before.count(name) == 0) fs::remove(path(name));
    }
}

// A signal ignored when the program starts stays ignored: nohup's SIGHUP,
// and SIGINT or SIGTERM, which a shell without job control ignores for a
// command it runs in the background.  The series ends as it would have.
TEST_P(Interrupted, ASignalIgnoredWhenItStartsStaysIgnored) {
    std::vector<std::string> args = {"fit", "0"};
    args.insert(args.end(), data_.begin(), data_.end());
    args.insert(args.end(), {"--params", "start.json", "--out", "r.json"});
    for (int signal_number : {GetParam(), SIGHUP}) {
        SCOPED_TRACE(signal_number);
        const Running r = start(dir_, capture_, args, signal_number);
        ASSERT_GT(r.pid, 0);
        while (read_text(r.out).find("== s100.csv") == std::string::npos &&
               waitpid(r.pid, nullptr, WNOHANG) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        kill(r.pid, signal_number);
        EXPECT_EQ(exit_status(r.pid), 0) << read_text(r.err);
        EXPECT_EQ(Json::parse(read_text(path("r.json")))["fits"].size(),
                  static_cast<std::size_t>(kFiles));
        fs::remove(path("r.json"));
    }
}

// An output directory made read-only while a series runs: the next output
// cannot be begun (exit 1), and the temporary files that can no longer be
// removed are each named on stderr, not left to be found.
TEST_P(Interrupted, ATemporaryFileThatCannotBeRemovedIsNamed) {
    // root writes any directory: under root (as in CI) the program runs as nobody
    if (is_root()) {
        if (zavo_test::run_program(
                "/usr/bin/setpriv", dir_,
                {"--reuid=65534", "--regid=65534", "--clear-groups", ZAVO_PROGRAM},
                "nobody")
                .status != 2)  // zavo with no command: a usage error
            GTEST_SKIP() << "the program cannot run as nobody here";
        ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
    }
    fs::create_directory(path("out"));
    if (is_root()) {
        ASSERT_EQ(chmod(path("out").c_str(), 0777), 0);
    }
    std::vector<std::string> args = {"fit", "0"};
    args.insert(args.end(), data_.begin(), data_.end());
    args.insert(args.end(),
                {"--params", "start.json", "--out", "out/r.json", "--curve", "out/c.csv"});
    const Running r = start(dir_, capture_, args, 0, is_root());
    ASSERT_GT(r.pid, 0);
    while (read_text(r.out).find("== s100.csv") == std::string::npos &&
           waitpid(r.pid, nullptr, WNOHANG) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(chmod(path("out").c_str(), 0555), 0);
    EXPECT_EQ(exit_status(r.pid), 1);
    const std::string err = read_text(r.err);
    EXPECT_NE(err.find(": cannot create the output: Permission denied"), std::string::npos) << err;
    std::size_t left = 0;
    for (const auto &e : fs::directory_iterator(path("out"))) {
        ++left;
        EXPECT_NE(err.find("zavo: warning: out/" + e.path().filename().string() +
                           " is left, half-written: cannot remove it: Permission denied"),
                  std::string::npos)
            << e.path() << "\n"
            << err;
    }
    EXPECT_GE(left, 2u) << "the result file's and a curve's";
    chmod(path("out").c_str(), 0755);
}

// An output into a FIFO is written whole into a temporary file first, in
// TMPDIR; a TMPDIR made read-only meanwhile keeps that copy once the FIFO
// has it, and the warning names it (it was left without a word).
class LongSeries : public Interrupted {};

TEST_F(LongSeries, ACopyOfAnOutputThatCannotBeRemovedIsNamed) {
    if (is_root()) {
        if (zavo_test::run_program(
                "/usr/bin/setpriv", dir_,
                {"--reuid=65534", "--regid=65534", "--clear-groups", ZAVO_PROGRAM}, "nobody")
                .status != 2)
            GTEST_SKIP() << "the program cannot run as nobody here";
        ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
    }
    fs::create_directory(path("tmp"));
    ASSERT_EQ(chmod(path("tmp").c_str(), 0777), 0);
    ASSERT_EQ(mkfifo(path("out.fifo").c_str(), 0666), 0);
    ASSERT_EQ(chmod(path("out.fifo").c_str(), 0666), 0);
    const char *before = std::getenv("TMPDIR");
    const std::string kept = before != nullptr ? before : "";
    setenv("TMPDIR", path("tmp").c_str(), 1);
    std::vector<std::string> args = {"fit", "0"};
    args.insert(args.end(), data_.begin(), data_.end());
    args.insert(args.end(), {"--params", "start.json", "--out", "out.fifo"});
    const Running r = start(dir_, capture_, args, 0, is_root());
    if (before != nullptr) setenv("TMPDIR", kept.c_str(), 1);
    else unsetenv("TMPDIR");
    ASSERT_GT(r.pid, 0);
    // the temporary file is made before the first fit
    while (fs::is_empty(path("tmp"))) {
        int raw = 0;
        ASSERT_NE(waitpid(r.pid, &raw, WNOHANG), r.pid) << read_text(r.err);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(chmod(path("tmp").c_str(), 0555), 0);
    std::string received;
    std::atomic<bool> read{false};
    std::thread reader([&] {
        received = read_text(path("out.fifo"));
        read = true;
    });
    EXPECT_EQ(exit_status(r.pid), 0);
    // release the reader should the program never have opened the FIFO
    while (!read) {
        const int fd = open(path("out.fifo").c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            close(fd);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    reader.join();
    const std::string err = read_text(r.err);
    EXPECT_EQ(Json::parse(received)["fits"].size(), data_.size());
    std::size_t left = 0;
    for (const auto &e : fs::directory_iterator(path("tmp"))) {
        ++left;
        EXPECT_NE(err.find("zavo: warning: " + e.path().string() +
                           " is left, a copy of the output: cannot remove it: Permission denied"),
                  std::string::npos)
            << e.path() << "\n"
            << err;
    }
    EXPECT_EQ(left, 1u);
    chmod(path("tmp").c_str(), 0755);
}

// A signal while the outputs are written removes every temporary file and
// leaves the outputs as they were.  The result file and the curves are
// written into their temporary files as the fits end; the plot, which draws
// every fit, once all have ended: its temporary file marks the moment.
TEST_P(Interrupted, WhileWritingLeavesNoTemporaryFile) {
    std::vector<std::string> args = {"fit", "0"};
    args.insert(args.end(), data_.begin(), data_.end());
    args.insert(args.end(), {"--params", "start.json", "--jobs", "4", "--plot", "p.svg", "--curve",
                             "c.csv", "--out", "r.json"});
    const Snapshot before = snapshot(dir_);
    const Running r = start(dir_, capture_, args);
    ASSERT_GT(r.pid, 0);
    bool seen = false;
    while (!(seen = holds_a_temporary(dir_, "p.svg")) && waitpid(r.pid, nullptr, WNOHANG) == 0) {
    }
    if (!seen) GTEST_SKIP() << "the outputs were written before a temporary file was seen";
    ASSERT_EQ(kill(r.pid, GetParam()), 0);
    EXPECT_EQ(exit_status(r.pid), 130) << read_text(r.err);
    EXPECT_EQ(snapshot(dir_), before) << "no output, no temporary file";
}

// The processor time a process has used, in clock ticks.
long cpu_ticks(pid_t pid) {
    std::istringstream stat(read_text("/proc/" + std::to_string(pid) + "/stat"));
    std::string field;
    // the command in field 2 has no blank here; utime and stime are fields 14 and 15
    for (int k = 1; k < 14 && stat >> field;) ++k;
    long user = 0, system = 0;
    stat >> user >> system;
    return user + system;
}

// The processor time of the child processes `run` waits for, in clock ticks.
long children_cpu_ticks(const std::function<void()> &run) {
    struct tms before, after;
    times(&before);
    run();
    times(&after);
    return static_cast<long>((after.tms_cutime + after.tms_cstime) -
                             (before.tms_cutime + before.tms_cstime));
}

// Independent fits (--jobs) stop too: no file is begun after the signal,
// the fits under way are abandoned, and the entries that ended are written.
TEST_P(Interrupted, IndependentFitsWriteWhatTheyFinished) {
    // fits of a tenth of a second each (--starts 1); the signal once a few have ended
    std::vector<std::string> args = {"fit", "0"};
    for (int i = 0; i < 20; ++i) {
        const std::string name = "big" + std::to_string(10 + i) + ".csv";
        write_spectrum(name, std::pow(1.2, i), 2000);
        args.push_back(name);
    }
    args.insert(args.end(),
                {"--params", "start.json", "--starts", "1", "--jobs", "2", "--out", "r.json"});
    // The fits under way are dropped, so the signal must come once some have
    // ended and most have not.  How long that is depends on the build (a
    // sanitizer's is slower) and on the machine's load, so the wait starts
    // at three fits' processor time and is halved when every fit ended
    // before the signal, doubled when none had.
    const long one_fit = children_cpu_ticks([&] {
        const Outcome one = run({"fit", "0", "big10.csv", "--params", "start.json", "--starts", "1",
                                 "--out", "one.json"});
        EXPECT_EQ(one.status, 0) << one.err;
    });
    fs::remove(path("one.json"));
    const Snapshot before = snapshot(dir_);
    long wait = std::max(2L, 3 * one_fit);
    Json fits;
    for (int attempt = 0; attempt < 8 && fits.empty(); ++attempt) {
        const Running r = start(dir_, capture_, args);
        ASSERT_GT(r.pid, 0);
        bool ended = false;
        while (cpu_ticks(r.pid) < wait && !(ended = waitpid(r.pid, nullptr, WNOHANG) != 0))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (ended) {
            fs::remove(path("r.json"));
            wait = std::max(1L, wait / 2);
            continue;
        }
        ASSERT_EQ(kill(r.pid, GetParam()), 0);
        ASSERT_EQ(exit_status(r.pid), 130) << read_text(r.err);
        if (!fs::exists(path("r.json"))) {
            EXPECT_NE(read_text(r.err).find("no fit ended, nothing is written"), std::string::npos)
                << read_text(r.err);
            wait *= 2;
            continue;
        }
        fits = Json::parse(read_text(path("r.json")))["fits"];
    }
    ASSERT_GE(fits.size(), 1u) << "no signal came between the first fit's end and the last's";
    EXPECT_LT(fits.size(), 20u) << "the fits stopped";
    for (const Json &fit : fits) EXPECT_TRUE(fit["converged"].get<bool>()) << fit["data"];
    Snapshot after = snapshot(dir_);
    after.erase("r.json");
    EXPECT_EQ(after, before) << "every input as it was, no temporary file";
}

// The exit status of `pid`; -1 if it had not ended after `seconds`, a
// bound that only keeps a fit that ignores the signal from hanging the test
// (it is then killed).
int exit_status_within(pid_t pid, int seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int raw = 0;
    while (waitpid(pid, &raw, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            kill(pid, SIGKILL);
            waitpid(pid, &raw, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// A long fit: 50 000 points, 16 starts on one thread, seconds of work
// (uninterrupted it ends, and would be written, long after the signal).
constexpr int kLongPoints = 50000;
const std::vector<std::string> kLongFit = {"--starts", "16", "--threads", "1"};

// A signal during one long fit ends it within an iteration: the fit is
// abandoned, nothing is written, no temporary file is left, exit 130.
TEST_P(Interrupted, ALongFitStopsWithinAnIteration) {
    write_spectrum("long.csv", 1, kLongPoints);
    std::vector<std::string> args = {"fit",   "0",      "long.csv", "--params", "start.json",
                                     "--out", "r.json", "--curve",  "c.csv"};
    args.insert(args.end(), kLongFit.begin(), kLongFit.end());
    const Snapshot before = snapshot(dir_);
    const Running r = start(dir_, capture_, args);
    ASSERT_GT(r.pid, 0);
    // the fit is under way once the file is read and a few iterations ran
    const long ticks = sysconf(_SC_CLK_TCK);
    while (cpu_ticks(r.pid) < ticks / 2 && waitpid(r.pid, nullptr, WNOHANG) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(kill(r.pid, GetParam()), 0);
    EXPECT_EQ(exit_status_within(r.pid, 60), 130) << read_text(r.err);
    EXPECT_NE(read_text(r.err).find(
                  "zavo: error: interrupted after 0 of 1 files; no fit ended, nothing is written"),
              std::string::npos)
        << read_text(r.err);
    EXPECT_EQ(snapshot(dir_), before) << "no output, no temporary file";
}

// In a series, the long fit under way is dropped and the one before it,
// which ended, is written with its curve.
TEST_P(Interrupted, ASeriesDropsTheLongFitUnderWay) {
    write_spectrum("long.csv", 1, kLongPoints);
    std::vector<std::string> args = {"fit",        "0",     "good.csv", "long.csv", "--params",
                                     "start.json", "--out", "r.json",   "--curve",  "c.csv"};
    args.insert(args.end(), kLongFit.begin(), kLongFit.end());
    const Snapshot before = snapshot(dir_);
    const Running r = start(dir_, capture_, args);
    ASSERT_GT(r.pid, 0);
    const long ticks = sysconf(_SC_CLK_TCK);
    while ((read_text(r.out).find("== good.csv") == std::string::npos ||
            cpu_ticks(r.pid) < ticks / 2) &&
           waitpid(r.pid, nullptr, WNOHANG) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(kill(r.pid, GetParam()), 0);
    EXPECT_EQ(exit_status_within(r.pid, 60), 130) << read_text(r.err);
    EXPECT_NE(read_text(r.err).find(
                  "zavo: error: interrupted after 1 of 2 files; the 1 fits that ended are written"),
              std::string::npos)
        << read_text(r.err);
    const Json fits = Json::parse(read_text(path("r.json")))["fits"];
    ASSERT_EQ(fits.size(), 1u);
    EXPECT_EQ(fits[0]["data"], "good.csv");
    Snapshot after = snapshot(dir_);
    EXPECT_EQ(after.erase("r.json"), 1u);
    EXPECT_EQ(after.erase("c-good.csv"), 1u);
    EXPECT_EQ(after, before) << "no curve of the long fit, no temporary file";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Signals, Interrupted, testing::Values(SIGINT, SIGTERM),
                         [](const testing::TestParamInfo<int> &info) {
                             return std::string(info.param == SIGINT ? "SIGINT" : "SIGTERM");
                         });
// clang-format on

}  // namespace
