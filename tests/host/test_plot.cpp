// The plots of `zavo fit` as a user gets them: every view in every format
// opens in the format's own tools, a long series and a spectrum of a
// million points give small files, and what the plot leaves out is said on it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "program.h"

namespace {

namespace fs = std::filesystem;
using zavo_test::Outcome;
using zavo_test::quoted;
using zavo_test::read_text;
using zavo_test::write_text;

// The start of the fits, off the sample's parameters (sample_truth).
const char *const kStart =
    R"({"R1": 1.5e10, "C1": 7e-10, "alphadrc1": {"value": 0.1, "vary": false},
                               "sigmadc": 1.3e-8, "epsinf": 3.5, "Deltaeps1": 4,
                               "alphaHN1": {"value": 0.2, "vary": false}, "tauHN1": 1.5e-6})";
// The same, nothing varied: a fit that evaluates once.
const char *const kFixed =
    R"({"R1": {"value": 1e10, "vary": false}, "C1": {"value": 1e-9, "vary": false},
                               "sigmadc": {"value": 1e-8, "vary": false}, "epsinf": {"value": 3, "vary": false},
                               "Deltaeps1": {"value": 5, "vary": false}, "tauHN1": {"value": 1e-6, "vary": false}})";

class Plot : public zavo_test::ProgramTest {
   protected:
    Plot() : ProgramTest("plot") {}

    void SetUp() override {
        ProgramTest::SetUp();
        if (HasFatalFailure()) return;
        write_text(path("truth.json"), zavo_test::sample_truth());
        write_text(path("start.json"), kStart);
        write_text(path("fixed.json"), kFixed);
    }

    // What a shell command prints, run in the test's directory.
    std::string shell(const std::string &command) const {
        const fs::path out = path("shell.out");
        const int status = std::system(("cd " + quoted(dir_.string()) + " && " + command + " >" +
                                        quoted(out.string()) + " 2>&1")
                                           .c_str());
        std::string text = read_text(out);
        fs::remove(out);
        return status == 0 ? text : "exit status " + std::to_string(status) + ": " + text;
    }

    // The model at `points` frequencies with a 0.5 % ripple, eps'' of every
    // `negative`-th point negated (0: none).
    void write_spectrum(const std::string &name, const std::string &freq, double scale = 1,
                        std::size_t negative = 0) const {
        write_measured(name, "truth.json", freq, 10, scale, negative);
    }

    // The format's own tools take the file: `file` names its type, and pdfinfo
    // reads a PDF's one page.
    void expect_opens(const std::string &name) const {
        const std::string type = shell("file -b " + quoted(name)),
                          format = fs::path(name).extension();
        if (format == ".png") {
            EXPECT_EQ(type.rfind("PNG image data", 0), 0u) << type;
        } else if (format == ".svg") {
            EXPECT_NE(type.find("SVG"), std::string::npos) << type;
        } else {
            EXPECT_EQ(type.rfind("PDF document", 0), 0u) << type;
            EXPECT_NE(shell("pdfinfo " + quoted(name)).find("Pages:           1"),
                      std::string::npos);
        }
    }
};

TEST_F(Plot, EveryViewInEveryFormatOpens) {
    write_spectrum("data.csv", "1e-2:1e7:40");
    for (const char *view : {"eps", "sigma", "modulus", "tand", "cole"})
        for (const char *format : {"png", "svg", "pdf"}) {
            const std::string name = std::string("plot-") + view + "." + format;
            Outcome r = run(
                {"fit", "0", "data.csv", "--params", "start.json", "--plot", name, "--view", view});
            ASSERT_EQ(r.status, 0) << name << ": " << r.err;
            ASSERT_TRUE(fs::exists(path(name))) << name;
            EXPECT_GT(fs::file_size(path(name)), 1000u) << name;
            expect_opens(name);
        }
    Outcome bad = run(
        {"fit", "0", "data.csv", "--params", "start.json", "--plot", "p.png", "--view", "bode"});
    EXPECT_EQ(bad.status, 2) << bad.err;
    EXPECT_NE(bad.err.find("--view"), std::string::npos) << bad.err;
    EXPECT_FALSE(fs::exists(path("p.png")));
    // a view with no plot to draw it in is a mistake, not a choice to drop
    Outcome alone = run({"fit", "0", "data.csv", "--params", "start.json", "--view", "cole"});
    EXPECT_EQ(alone.status, 2) << alone.err;
    EXPECT_NE(alone.err.find("--view requires --plot"), std::string::npos) << alone.err;
}

// The text of a PDF plot holds the title's reduced chi2, the legend, the
// count of the points a log axis cannot show and the fit window's shade.
TEST_F(Plot, SaysWhatTheLogAxesLeaveOut) {
    write_spectrum("lossy.csv", "1e-2:1e7:40", 1, 10);
    Outcome r = run(
        {"fit", "0", "lossy.csv", "--params", "start.json", "--weight", "unit", "--plot", "p.pdf"});
    ASSERT_LE(r.status, 3) << r.err;
    const std::string text = shell("pdftotext p.pdf -");
    EXPECT_NE(text.find("reduced χ² ="), std::string::npos) << text;
    EXPECT_NE(text.find("lossy.csv"), std::string::npos) << text;
    EXPECT_NE(text.find("ε″: 4 of 40 points ≤ 0"), std::string::npos) << text;
    // with every point shown, no such note
    write_spectrum("clean.csv", "1e-2:1e7:40");
    ASSERT_EQ(run({"fit", "0", "clean.csv", "--params", "start.json", "--plot", "q.pdf"}).status,
              0);
    EXPECT_EQ(shell("pdftotext q.pdf -").find("not shown"), std::string::npos);
    EXPECT_EQ(shell("pdftotext q.pdf -").find("not fitted"), std::string::npos);
    // a fit window is shaded, and the shade named in the legend
    ASSERT_EQ(
        run({"fit", "0", "clean.csv", "--params", "start.json", "--fmin", "1", "--plot", "w.pdf"})
            .status,
        0);
    EXPECT_NE(shell("pdftotext w.pdf -").find("not fitted"), std::string::npos);
}

// A series' legend names each file by the part of its name that differs,
// under the pattern the names share.
TEST_F(Plot, NamesASeriesByWhatDiffers) {
    std::vector<std::string> args = {"fit", "0"};
    for (const char *t : {"250", "275", "300"}) {
        const std::string name = std::string("cell_a_") + t + "K.csv";
        write_spectrum(name, "1e-2:1e7:40");
        args.push_back(name);
    }
    args.insert(args.end(), {"--params", "start.json", "--plot", "series.pdf"});
    Outcome r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = shell("pdftotext series.pdf -");
    EXPECT_NE(text.find("cell_a_*.csv"), std::string::npos) << text;
    for (const char *part : {"250K", "275K", "300K", "3 spectra"})
        EXPECT_NE(text.find(part), std::string::npos) << part;
    EXPECT_EQ(text.find("cell_a_250K"), std::string::npos) << text;
}

// A log axis that spans less than the gap between two of 1, 2, 3, ... 9
// times a power of ten (eps' from 3.1 to 3.4) is labelled at round values
// between them; one whose values differ only by their rounding (a constant
// eps' of 3, as the model gives it) with their value.
TEST_F(Plot, LabelsAnAxisBetweenTwoRoundNumbers) {
    struct Case {
        const char *params;
        bool measured;  // with_ripple, else the model as eval writes it
        std::vector<const char *> labels, not_labels;
    };
    const Case cases[] = {
        {R"({"epsinf": {"value": 3.1, "vary": false}, "Deltaeps1": {"value": 0.3, "vary": false},
             "tauHN1": {"value": 1e-3, "vary": false}, "sigmadc": {"value": 1e-16, "vary": false}})",
         true,
         {"\n3.2\n", "\n3.3\n"},
         {}},
        {R"({"epsinf": {"value": 3, "vary": false}, "sigmadc": {"value": 1e-4, "vary": false}})",
         false,
         {"\n3\n"},
         {"00000", "99999"}},
    };
    for (const Case &c : cases) {
        write_text(path("flat.json"), c.params);
        if (c.measured) {
            write_measured("flat.csv", "flat.json", "1e1:1e6:31");
        } else {
            Outcome e = run({"eval", "0", "--params", "flat.json", "--freq", "1e1:1e6:31", "--out",
                             "flat.csv"});
            ASSERT_EQ(e.status, 0) << e.err;
        }
        Outcome r = run({"fit", "0", "flat.csv", "--params", "flat.json", "--plot", "p.pdf"});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string text = "\n" + shell("pdftotext p.pdf -");
        for (const char *label : c.labels)
            EXPECT_NE(text.find(label), std::string::npos) << label << " in" << text;
        for (const char *label : c.not_labels)
            EXPECT_EQ(text.find(label), std::string::npos) << label << " in" << text;
    }
}

// A conductor over 18 decades of frequency, its eps'' over as many: the log
// axes label every second or fifth decade, as many as have room, not all
// 37 on top of each other.
TEST_F(Plot, LabelsALongLogAxisAsItHasRoomFor) {
    write_text(
        path("conductor.json"),
        R"({"epsinf": {"value": 3, "vary": false}, "sigmadc": {"value": 1e-4, "vary": false}})");
    write_measured("conductor.csv", "conductor.json", "1e-6:1e12:50");
    Outcome r = run({"fit", "0", "conductor.csv", "--params", "conductor.json", "--plot", "p.pdf"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream text(shell("pdftotext p.pdf -"));
    std::size_t decades = 0;  // the labels 10^n, whose "10" is a word of its own
    for (std::string word; text >> word;) decades += word == "10";
    EXPECT_GE(decades, 8u);
    EXPECT_LE(decades, 22u);
}

// The fit of a spectrum of one frequency is a point, drawn as a dot in each
// panel, not a line of one point that draws nothing.
TEST_F(Plot, DrawsTheFitOfOneFrequency) {
    write_text(path("one.csv"), "frequency_hz,eps_real,eps_imag\n100,12,3\n");
    write_text(path("one.json"), R"({"epsinf": 10})");
    for (const auto &[view, panels] :
         std::vector<std::pair<std::string, std::size_t>>{{"eps", 2}, {"tand", 1}, {"cole", 1}}) {
        Outcome r =
            run({"fit", "0", "one.csv", "--params", "one.json", "--plot", "p.pdf", "--view", view});
        ASSERT_LE(r.status, 3) << r.err;
        const std::string text = shell("pdftotext p.pdf -");
        std::size_t dots = 0;
        for (std::size_t at = text.find("●"); at != std::string::npos; at = text.find("●", at + 1))
            ++dots;
        EXPECT_EQ(dots, panels) << view << ":\n" << text;
    }
}

// A data file whose name is not UTF-8 (Linux allows any bytes) is named in
// the title and the legend with U+FFFD for each such byte; PLplot refuses
// the text otherwise, and drew neither.
TEST_F(Plot, NamesAFileWhoseNameIsNotUtf8) {
    write_spectrum("bad\xffname.csv", "1e-2:1e7:40");
    write_spectrum("bad\xfe\xffother.csv", "1e-2:1e7:40", 1.1);
    const std::vector<std::vector<std::string>> files = {
        {"bad\xffname.csv"}, {"bad\xffname.csv", "bad\xfe\xffother.csv"}};
    for (const std::vector<std::string> &data : files) {
        std::vector<std::string> args = {"fit", "0"};
        args.insert(args.end(), data.begin(), data.end());
        args.insert(args.end(), {"--params", "start.json", "--plot", "p.pdf"});
        Outcome r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        // PLplot's complaint about the text (a sanitizer's summary may follow)
        EXPECT_EQ(r.err.find("UTF-8"), std::string::npos) << r.err;
        const std::string text = shell("pdftotext p.pdf -");
        EXPECT_NE(text.find("bad\xef\xbf\xbdname"), std::string::npos) << text;
        if (data.size() > 1) {
            EXPECT_NE(text.find("bad\xef\xbf\xbd\xef\xbf\xbdother"), std::string::npos) << text;
        }
    }
}

// Files of one name in different directories are told apart by their
// directories, as their curve files are.
TEST_F(Plot, NamesFilesOfOneNameByTheirDirectories) {
    write_spectrum("run1/sample.csv", "1e-2:1e7:40");
    write_spectrum("run2/sample.csv", "1e-2:1e7:40", 1.1);
    Outcome r = run({"fit", "0", "run1/sample.csv", "run2/sample.csv", "--params", "start.json",
                     "--plot", "series.pdf"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = shell("pdftotext series.pdf -");
    for (const char *part : {"run1", "run2", "*/sample.csv"})
        EXPECT_NE(text.find(part), std::string::npos) << part << " in\n" << text;
}

// One page whatever the number of spectra: 200 files overlaid, under a colour
// bar, and a spectrum of 10^6 points thinned for drawing, all small files.
TEST_F(Plot, LongSeriesAndHugeSpectraStaySmall) {
    write_spectrum("base.csv", "1e-2:1e7:60");
    const std::string base = read_text(path("base.csv"));
    std::vector<std::string> args = {"fit", "0"};
    for (int i = 0; i < 200; ++i) {
        const std::string name = "s" + std::to_string(i) + ".csv";
        write_text(path(name), base);
        args.push_back(name);
    }
    args.insert(args.end(), {"--params", "fixed.json", "--jobs", "4"});
    for (const char *name : {"series.png", "series.svg", "series.pdf"}) {
        std::vector<std::string> a = args;
        a.insert(a.end(), {"--plot", name});
        Outcome r = run(a);
        ASSERT_EQ(r.status, 0) << r.err;
        expect_opens(name);
        EXPECT_LT(fs::file_size(path(name)), 4u << 20) << name;
    }
    EXPECT_NE(shell("pdftotext series.pdf -").find("200 spectra"), std::string::npos);

    write_spectrum("huge.csv", "1e-2:1e7:1000000");
    for (const char *name : {"huge.png", "huge.svg", "huge.pdf"}) {
        Outcome r = run({"fit", "0", "huge.csv", "--params", "fixed.json", "--plot", name});
        ASSERT_EQ(r.status, 0) << r.err;
        expect_opens(name);
        EXPECT_LT(fs::file_size(path(name)), 2u << 20) << name;
    }
    EXPECT_NE(shell("pdftotext huge.pdf -").find("2000 of 1000000 points drawn"),
              std::string::npos);
}

}  // namespace
