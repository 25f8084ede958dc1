// The data-file and parameter-file readers on their own: input bytes in, a
// spectrum, parameter entries or a located error out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "data_file.h"
#include "names.h"
#include "parameter_file.h"

namespace zavo_host {
namespace {

struct AcceptedCase {
    const char *name;
    std::string bytes;
};

void PrintTo(const AcceptedCase &c, std::ostream *os) { *os << c.name; }

class AcceptedSpectrum : public testing::TestWithParam<AcceptedCase> {};

// Every accepted spelling of the same two points.
TEST_P(AcceptedSpectrum, ReadsTheSamePoints) {
    Expected<Spectrum> s = read_spectrum(GetParam().bytes, "in.csv");
    ASSERT_TRUE(s.ok()) << s.error().to_string();
    ASSERT_EQ(s.value().size(), 2u);
    EXPECT_EQ(s.value().frequency[0], 100.0);
    EXPECT_EQ(s.value().eps_real[0], 2.5);
    EXPECT_EQ(s.value().eps_imag[0], 1e3);
    EXPECT_EQ(s.value().frequency[1], 1000.0);
    EXPECT_EQ(s.value().eps_real[1], 2.0);
    EXPECT_EQ(s.value().eps_imag[1], 125.0);
}

INSTANTIATE_TEST_SUITE_P(
    Variants, AcceptedSpectrum,
    testing::Values(
        AcceptedCase{"plain", "frequency_hz,eps_real,eps_imag\n100,2.5,1e3\n1000,2,125\n"},
        AcceptedCase{"bom", "\xEF\xBB\xBF" "frequency_hz,eps_real,eps_imag\n100,2.5,1e3\n1000,2,125\n"},
        AcceptedCase{"crlf", "frequency_hz,eps_real,eps_imag\r\n100,2.5,1e3\r\n1000,2,125\r\n"},
        AcceptedCase{"tsv", "f\te1\te2\n100\t2.5\t1e3\n1000\t2\t125\n"},
        AcceptedCase{"no_header", "100,2.5,1e3\n1000,2,125"},
        AcceptedCase{"bom_crlf_tsv_no_header", "\xEF\xBB\xBF" "100\t2.5\t1e3\r\n1000\t2\t125\r\n"},
        AcceptedCase{"comments_blanks_spaces_quotes",
                     "# measured 2024\n\n\"f\", \"e1\", \"e2\"\n 100 , +2.5, 1E+3 \n\n1000,2,125,extra\n"}),
    [](const testing::TestParamInfo<AcceptedCase> &info) { return info.param.name; });

// Bad input for either reader and where the error must point.
struct Fault {
    const char *name;
    std::string bytes;
    std::size_t line, column;
    const char *message;
};

void PrintTo(const Fault &f, std::ostream *os) { *os << f.name; }

std::string fault_name(const testing::TestParamInfo<Fault> &info) { return info.param.name; }

template <typename T>
void expect_fault(const Expected<T> &result, const std::string &file, const Fault &fault) {
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().file, file);
    EXPECT_EQ(result.error().line, fault.line);
    EXPECT_EQ(result.error().column, fault.column);
    EXPECT_NE(result.error().message.find(fault.message), std::string::npos) << result.error().message;
}

class RejectedSpectrum : public testing::TestWithParam<Fault> {};

TEST_P(RejectedSpectrum, NamesFileLineAndColumn) {
    expect_fault(read_spectrum(GetParam().bytes, "bad.csv"), "bad.csv", GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RejectedSpectrum,
    testing::Values(
        Fault{"empty", "", 0, 0, "empty file"},
        Fault{"only_blank_and_comments", "\xEF\xBB\xBF\r\n# nothing\n", 0, 0, "empty file"},
        Fault{"header_only", "frequency_hz,eps_real,eps_imag\n", 0, 0, "no data rows"},
        Fault{"not_a_number", "f,e1,e2\n100,2,3\n1000,2x,3\n", 3, 2, "'2x' is not a number"},
        Fault{"empty_field", "100,2,\n", 1, 3, "is not a number"},
        Fault{"too_few_columns", "100,2,3\r\n1000,2\r\n", 2, 3, "too few columns"},
        Fault{"zero_frequency", "0,2,3\n", 1, 1, "frequency must be positive"},
        Fault{"negative_frequency", "100,2,3\n-5,2,3\n", 2, 1, "frequency must be positive"},
        Fault{"infinite_frequency", "inf,2,3\n", 1, 1, "frequency is not finite"},
        Fault{"nan_eps_real", "100,nan,3\n", 1, 2, "eps_real is not finite"},
        Fault{"infinite_eps_imag", "100\t2\t-inf\n", 1, 3, "eps_imag is not finite"},
        Fault{"overflowing_number", "100,1e999,3\n", 1, 2, "'1e999' is beyond the range of a double"},
        // a number out of range in the first row is no header's name: the row is not dropped
        Fault{"underflowing_first_frequency", "1e-400,2,3\n100,2,3\n", 1, 1, "'1e-400' is beyond the range"},
        Fault{"two_signs", "100,+-2,3\n", 1, 2, "'+-2' is not a number"}),
    fault_name);

TEST(SpectrumColumns, PicksColumnsByNumberOrHeaderName) {
    const std::string bytes = "T,f,a,b,c\n300,100,9,2.5,1e3\n";
    DataOptions by_number;
    by_number.columns = {"2", "4", "5"};
    DataOptions by_name;
    by_name.columns = {"f", "b", "c"};
    for (const DataOptions &o : {by_number, by_name}) {
        Expected<Spectrum> s = read_spectrum(bytes, "in.csv", o);
        ASSERT_TRUE(s.ok()) << s.error().to_string();
        EXPECT_EQ(s.value().frequency[0], 100.0);
        EXPECT_EQ(s.value().eps_real[0], 2.5);
        EXPECT_EQ(s.value().eps_imag[0], 1e3);
    }
    DataOptions unknown;
    unknown.columns = {"f", "b", "nope"};
    Expected<Spectrum> s = read_spectrum(bytes, "in.csv", unknown);
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.error().message.find("no column named 'nope'"), std::string::npos);
}

TEST(SpectrumColumns, ConvertsTheConductivityInSiemensPerMetre) {
    DataOptions o;
    o.sigma_si = true;
    // sigma' = 2 pi f eps0 * 1000 gives eps'' = 1000
    const double f = 50.0, sigma = 2 * M_PI * f * kEpsilon0SI * 1000;
    char row[64];
    std::snprintf(row, sizeof row, "50,4,%.17g\n", sigma);
    Expected<Spectrum> s = read_spectrum(row, "in.csv", o);
    ASSERT_TRUE(s.ok()) << s.error().to_string();
    EXPECT_NEAR(s.value().eps_imag[0], 1000.0, 1e-3);

    // eps'' beyond the range of a double, or 0/0 at a frequency that is 0 once
    // multiplied by 2 pi eps0: an error, never a non-finite point
    for (const char *bytes : {"50,4,1\n1e-300,4,1e10\n", "50,4,1\n5e-324,4,0\n"}) {
        Expected<Spectrum> bad = read_spectrum(bytes, "in.csv", o);
        ASSERT_FALSE(bad.ok()) << bytes;
        EXPECT_EQ(bad.error().line, 2u);
        EXPECT_EQ(bad.error().column, 3u);
        EXPECT_NE(bad.error().message.find("gives no finite eps_imag"), std::string::npos)
            << bad.error().message;
    }
}

TEST(ParameterFile, ReadsNumbersAndObjects) {
    const std::string text = R"({
  "R1": 1e5,
  "αdrc1": {"value": 0.1, "min": 0, "max": 1},
  "sigmadc": {"vary": false},
  "tauHN1": {"value": 1e-6, "min": null, "log": false}
})";
    Expected<ParameterFile> f = read_parameter_file(text, "p.json");
    ASSERT_TRUE(f.ok()) << f.error().to_string();
    const auto &e = f.value().entries;
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].name, "R1");
    EXPECT_EQ(*e[0].value, 1e5);
    EXPECT_TRUE(e[0].vary);
    EXPECT_EQ(e[0].line, 2u);
    EXPECT_EQ(e[0].column, 3u);
    EXPECT_EQ(e[1].name, "αdrc1");
    EXPECT_EQ(*e[1].min, 0.0);
    EXPECT_EQ(*e[1].max, 1.0);
    EXPECT_FALSE(e[2].value.has_value());
    EXPECT_FALSE(e[2].vary);
    EXPECT_FALSE(e[3].min.has_value());
    EXPECT_EQ(e[3].log, std::optional<bool>(false));
}

class RejectedParameters : public testing::TestWithParam<Fault> {};

TEST_P(RejectedParameters, NamesFileLineAndColumn) {
    expect_fault(read_parameter_file(GetParam().bytes, "p.json"), "p.json", GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RejectedParameters,
    testing::Values(
        Fault{"empty", "", 1, 1, "malformed JSON"},
        Fault{"trailing_comma", "{\n  \"R1\": 1,\n}", 3, 1, "malformed JSON"},
        Fault{"unterminated", "{\"R1\": {\"value\": 1", 1, 19, "malformed JSON"},
        Fault{"not_an_object", "[1, 2]", 0, 0, "expected a JSON object"},
        Fault{"string_value", "{\"R1\": \"1e5\"}", 1, 2, "expected a number or an object"},
        Fault{"vary_not_bool", "{\"R1\": {\"vary\": 1}}", 1, 2, "'vary' must be true or false"},
        Fault{"unknown_member", "{\"R1\": {\"valeu\": 1}}", 1, 2, "unknown member 'valeu'"},
        Fault{"min_above_max", "{\"R1\": {\"min\": 2, \"max\": 1}}", 1, 2, "min is greater than max"},
        Fault{"overflowing_number", "{\"R1\": 1e999}", 0, 0, "number overflow"},
        // the parser would keep the last value and drop the first unseen
        Fault{"repeated_name", "{\"R1\": 1,\n \"C1\": 2,\n \"R1\": 3}", 3, 2, "parameter 'R1': named twice"},
        Fault{"repeated_member", "{\"R1\": 1,\n \"C1\": {\"value\": 1, \"vary\": false, \"value\": 2}}", 2, 2,
              "parameter 'C1': 'value' given twice"},
        // the same name spelt with an escape, and a nested name like it before it
        Fault{"repeated_name_escaped", "{\"R1\": 1, \"C1\": {\"R1\": 2},\n  \"R\\u0031\": 3}", 2, 3,
              "parameter 'R1': named twice"},
        // positions come from the top-level object, not from the first look-alike
        Fault{"position_of_top_level_name", "{\"C1\": {\"min\": 1},\n \"min\": {\"max\": 0, \"min\": 1}}", 2, 2,
              "parameter 'min': min is greater than max"}),
    fault_name);

TEST(AsciiSpelling, SpellsTheCatalogueNames) {
    EXPECT_EQ(ascii_spelling("R1"), "R1");
    EXPECT_EQ(ascii_spelling("αdrc1"), "alphadrc1");
    EXPECT_EQ(ascii_spelling("βHN3"), "betaHN3");
    EXPECT_EQ(ascii_spelling("σdc"), "sigmadc");
    EXPECT_EQ(ascii_spelling("νc"), "nuc");
    EXPECT_EQ(ascii_spelling("ε∞"), "epsinf");
    EXPECT_EQ(ascii_spelling("Δε1"), "Deltaeps1");
    EXPECT_EQ(ascii_spelling("τD"), "tauD");
    EXPECT_EQ(ascii_spelling("Ω"), "Omega");
    EXPECT_EQ(ascii_spelling("x\xE2\x82\xAC"), "xu20AC");  // euro sign
    EXPECT_EQ(ascii_spelling("\xFF" "a"), "u00FFa");          // not UTF-8
    EXPECT_EQ(display_width("αdrc1"), 5u);
}

}  // namespace
}  // namespace zavo_host
