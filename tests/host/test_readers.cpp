// The data-file and parameter-file readers on their own: input bytes in, a
// spectrum, parameter entries or a located error out.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "column_names.h"
#include "data_dialects.h"
#include "data_file.h"
#include "names.h"
#include "parameter_file.h"
#include "vacuum_permittivity.h"

namespace zavo_host {
namespace {

// Feeds byte strings held in memory to read_spectrum and read_parameter_file and checks what the
// returned Expected holds: the values read, or an error with its file, line, column and message.
// Three suites run from tables of cases. One holds spellings that must all give the same two
// points; the other two hold faults and share one struct and one checker. Further tests send hard
// numbers through each dialect and compare bits, and check the helpers for column names,
// conductivity and parameter names directly. The tests share no state, so a case can be added or
// dropped alone.
struct AcceptedCase {
    const char *name;
    std::string bytes;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it a failing case would be printed as the raw bytes of the object.
void PrintTo(const AcceptedCase &c, std::ostream *os) { *os << c.name; }

class AcceptedSpectrum : public testing::TestWithParam<AcceptedCase> {};

// Every accepted spelling of the same two points.
TEST_P(AcceptedSpectrum, ReadsTheSamePoints) {
    // Read with the default options, so separator, decimal mark, encoding, header and units must
    // all be worked out from the bytes.
    Expected<Spectrum> s = read_spectrum(GetParam().bytes, "in.csv");
    ASSERT_TRUE(s.ok()) << s.error().to_string();
    // Fatal, because the checks below index both points and would run past the end of a shorter
    // spectrum.
    ASSERT_EQ(s.value().size(), 2u);
    // Exact equality is meant: the expected values are all exact doubles. The kilohertz cases must
    // reach them too, 0.1 kHz giving exactly 100 and 1 kHz exactly 1000.
    EXPECT_EQ(s.value().frequency[0], 100.0);
    EXPECT_EQ(s.value().eps_real[0], 2.5);
    // The table writes this number as 1e3, 1E+3, 1,0E+03 and 1000, and each must come out the
    // same.
    EXPECT_EQ(s.value().eps_imag[0], 1e3);
    EXPECT_EQ(s.value().frequency[1], 1000.0);
    EXPECT_EQ(s.value().eps_real[1], 2.0);
    EXPECT_EQ(s.value().eps_imag[1], 125.0);
}

// clang-format off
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
                     "# measured 2024\n\n\"f\", \"e1\", \"e2\"\n 100 , +2.5, 1E+3 \n\n1000,2,125,extra\n"},
        // a delimiter inside quotes is text: the names after it keep their places
        AcceptedCase{"quoted_delimiters", "\"Temp, K\",f,eps',eps'',\"tan d, x\"\"\"\n300,100,2.5,1e3,0.4\n300,1000,2,125,0.06\n"},
        AcceptedCase{"quoted_semicolon_in_a_note", "f,eps',eps'',note\n100,2.5,1e3,\"a; b\"\n1000,2,125,\n"},
        AcceptedCase{"quoted_blanks", "\"run no\"  f  eps'  eps''\n1  100  2.5  1e3\n2  1000  2  125\n"},
        AcceptedCase{"semicolon_decimal_comma", "Frequenz;Eps';Eps''\n100;2,5;1000\n1000;2;125\n"},
        AcceptedCase{"semicolon_decimal_point", "f;e1;e2\n100;2.5;1e3\n1000;2;125\n"},
        AcceptedCase{"tab_decimal_comma", "100\t2,5\t1,0E+03\n1000\t2\t125\n"},
        AcceptedCase{"tab_comma_in_a_note", "f\teps'\teps''\tnote\n100\t2.5\t1e3\trun 1, cold\n1000\t2\t125\t\n"},
        AcceptedCase{"whitespace", "freq  eps'  eps''\n  100   2.5   1e3\n 1000     2   125\n"},
        AcceptedCase{"whitespace_bare_unit", "T  f kHz  eps'  eps''  tand\n300 0.1 2.5 1e3 400\n300 1 2 125 62.5\n"},
        AcceptedCase{"sep_line", "sep=,\nfreq,eps',eps''\n100,2.5,1e3\n1000,2,125\n"},
        AcceptedCase{"sep_line_semicolon", "SEP=;\r\n100;2,5;1e3\r\n1000;2;125\r\n"},
        AcceptedCase{"preamble", "Instrument: bridge\nSample: N87, ring 3\nfrequency,eps',eps''\n100,2.5,1e3\n1000,2,125\n"},
        AcceptedCase{"units_row", "Frequency,Eps',Eps''\nHz,-,-\n100,2.5,1e3\n1000,2,125\n"},
        AcceptedCase{"trailing_empty_fields", "f,e1,e2,,\n100,2.5,1e3,,\n1000,2,125,,\n,,,,\n,,\n"},
        AcceptedCase{"cr_line_ends", "f,e1,e2\r100,2.5,1e3\r1000,2,125\r"},
        AcceptedCase{"utf16le", zavo_test::utf16("\xEF\xBB\xBF" "f,ε′,ε″\r\n100,2.5,1e3\r\n1000,2,125\r\n", true)},
        AcceptedCase{"utf16be", zavo_test::utf16("100;2,5;1e3\n1000;2;125\n", false)},
        AcceptedCase{"reordered_by_name", "eps_imag,frequency_hz,eps_real\n1e3,100,2.5\n125,1000,2\n"},
        AcceptedCase{"named_among_others",
                     "T (K),eps'' [-],tan delta,f [Hz],eps' [-]\n300,1e3,400,100,2.5\n300,125,62.5,1000,2\n"},
        AcceptedCase{"kilohertz", "f (kHz),eps',eps''\n0.1,2.5,1e3\n1,2,125\n"},
        AcceptedCase{"units_row_kilohertz", "f;eps';eps''\n[kHz];;\n0,1;2,5;1e3\n1;2;125\n"},
        // a units row with units the host does not know beside those it does
        AcceptedCase{"units_row_with_unknown_units", "freq,eps',eps''\nkHz,,unitless\n0.1,2.5,1e3\n1,2,125\n"},
        AcceptedCase{"units_row_kelvin", "f;eps';eps'';T\n[kHz];;;[K]\n0,1;2,5;1e3;300\n1;2;125;300\n"},
        // a name the host does not know, taken by its place, keeps its unit
        AcceptedCase{"by_place_kilohertz", "Frequenz [kHz];Eps';Eps''\n0,1;2,5;1e3\n1;2;125\n"}),
    [](const testing::TestParamInfo<AcceptedCase> &info) { return info.param.name; });
// clang-format on

// Bad input for either reader and where the error must point.
struct Fault {
    // Becomes part of the test's name through fault_name, so it must be unique within its suite
    // and hold only letters, digits and underscores.
    const char *name;
    // A std::string can hold NUL bytes, but a bare literal ends at its first one, so such cases
    // pass a length: 8 + 6 + 1 = 15 bytes for nul_byte. The case utf16_odd_length has no length
    // and so keeps three bytes, the mark and the '1', which is still an odd number.
    std::string bytes;
    // Both count from 1, and 0 means that the error has no such place: an empty data file gives 0,
    // 0, and a header faulty as a whole gives 1, 0. For a spectrum the column is the number of the
    // field; for a parameter file it is the character within the line.
    std::size_t line, column;
    // A part of the expected message, not the whole of it.
    const char *message;
};

void PrintTo(const Fault &f, std::ostream *os) { *os << f.name; }

// Shared by both suites of faults, which may therefore each have a case called "empty".
std::string fault_name(const testing::TestParamInfo<Fault> &info) { return info.param.name; }

// A template because the two readers return Expected of different types, while the error inside
// has the same members. A fatal check in here leaves only this function, not the test that called
// it, so a caller that goes on to use the result must check for itself.
template <typename T>
void expect_fault(const Expected<T> &result, const std::string &file, const Fault &fault) {
    // Fatal, since error() is read below and there is none to read when the input was accepted.
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().file, file);
    EXPECT_EQ(result.error().line, fault.line);
    // A missing field is named by the place it should have had: the row "1000,2" fails at column
    // 3.
    EXPECT_EQ(result.error().column, fault.column);
    EXPECT_NE(result.error().message.find(fault.message), std::string::npos)
        << result.error().message;
}

class RejectedSpectrum : public testing::TestWithParam<Fault> {};

TEST_P(RejectedSpectrum, NamesFileLineAndColumn) {
    expect_fault(read_spectrum(GetParam().bytes, "bad.csv"), "bad.csv", GetParam());
}

// clang-format off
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
        Fault{"two_signs", "100,+-2,3\n", 1, 2, "'+-2' is not a number"},
        Fault{"decimal_comma_and_point", "100;1.000,5;3\n", 1, 2, "'1.000,5' is not a number"},
        // a decimal comma beside a decimal point: one of them separates thousands
        Fault{"thousands_comma_beside_point", "f\te1\te2\n1,000\t2.5\t0.1\n", 2, 2,
              "eps_real: '2.5' has a point, '1,000' (2:1) a comma: a thousands separator?"},
        Fault{"thousands_point_beside_comma", "f;e1;e2\n1.500;2;0\n2.000;2;0,1\n", 3, 3,
              "eps_imag: '0,1' has a comma, '1.500' (2:1) a point"},
        Fault{"whitespace_decimal_comma", "100 2,5 3,1\n", 1, 1, "'100 2' is not a number"},
        Fault{"nul_byte", std::string("f,e1,e2\n1,2,3\n\0", 15), 3, 0, "UTF-16"},
        Fault{"utf16_without_mark", std::string("1\0,\0", 4), 1, 0, "UTF-16 without a byte-order mark"},
        Fault{"utf16_odd_length", "\xFF\xFE" "1\0,", 0, 0, "UTF-16"},
        Fault{"utf16_unpaired_surrogate", std::string("\xFF\xFE" "1\0\n\0\x00\xD8", 8), 2, 0,
              "UTF-16: an unpaired surrogate"},
        Fault{"control_bytes_shown", "f,e1,e2\n1,2,\x01x\n", 2, 3, "'\\x01x' is not a number"},
        Fault{"only_rows_of_empty_fields", "f,e1,e2\n,,\n", 0, 0, "no data rows"},
        // the names say what the columns hold, and their places must not override them
        Fault{"unmapped_wide_header", "T,a,b,c\n300,100,2,3\n", 1, 0,
              "names no column of frequency among 4 columns: choose the columns with --columns"},
        Fault{"name_says_otherwise", "f,eps',tan delta\n100,2,3\n", 1, 3,
              "column 3 ('tan delta') holds a quantity that is not fitted, not eps''"},
        Fault{"named_twice", "f,eps',eps'',e''\n100,2,3,4\n", 1, 4, "columns 3 ('eps''') and 4 ('e''') both hold eps''"},
        Fault{"sigma_without_unit", "f,eps',sigma\n100,2,3\n", 1, 3, "a conductivity without a unit"},
        Fault{"not_a_frequency_unit", "f (rad/s),eps',eps''\n100,2,3\n", 1, 1, "not a unit of frequency"},
        // rad/s makes the row under the header a units row, and omega is no frequency
        Fault{"angular_frequency_units_row", "omega,eps',eps''\nrad/s,-,-\n100,2,3\n", 1, 1,
              "column 1 ('omega') holds a quantity that is not fitted, not frequency"},
        Fault{"not_a_conductivity_unit", "f,eps',sigma (F/m)\n100,2,3\n", 1, 3, "not a unit of conductivity"},
        Fault{"message_of_a_long_field", "1," + std::string(100000, 'x') + ",3\n", 1, 2,
              "eps_real: 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...' is not a number"}),
    fault_name);
// clang-format on

// The same numbers, hard ones among them, in each dialect read the same bits.
TEST(SpectrumDialects, ReadTheSameBits) {
    Spectrum s;
    // Doubles that need care: 1.0000000000000002 is the next one after 1 and is lost with fewer
    // than 17 digits, and the last is the largest finite double. Frequencies must stay positive
    // and finite or the reader refuses them. The three lists must keep equal lengths, as one index
    // runs over all of them.
    s.frequency = {1e-300, 0.1, 1.0000000000000002, 123456.78901234567, 1.7976931348623157e308};
    // -0.0 and -1e-320 check that the sign of zero and a subnormal survive.
    s.eps_real = {-0.0, 2.5, -1e-320, 3.0000000000000004, 1e300};
    // 4.9406564584124654e-324 is the smallest positive double. It must be read, although 1e-400,
    // which no double but zero comes near, is refused as out of range.
    s.eps_imag = {0.0, 1e-5, 4.9406564584124654e-324, -7.5, 6.02214076e23};
    for (const zavo_test::DataDialect &d : zavo_test::data_dialects()) {
        const std::string bytes = d.write(s);
        // No options are given, so each dialect has to be recognised from its own bytes.
        Expected<Spectrum> r = read_spectrum(bytes, "in.csv");
        ASSERT_TRUE(r.ok()) << d.name << ": " << r.error().to_string() << "\n" << bytes;
        ASSERT_EQ(r.value().size(), s.size()) << d.name;
        for (std::size_t i = 0; i < s.size(); ++i) {
            // Compares the 8 bytes of the double, because == would take 0.0 for -0.0.
            EXPECT_EQ(std::memcmp(&r.value().frequency[i], &s.frequency[i], 8), 0)
                << d.name << " " << i;
            EXPECT_EQ(std::memcmp(&r.value().eps_real[i], &s.eps_real[i], 8), 0)
                << d.name << " " << i;
            EXPECT_EQ(std::memcmp(&r.value().eps_imag[i], &s.eps_imag[i], 8), 0)
                << d.name << " " << i;
        }
    }
}

// The spellings of each quantity that instruments and spreadsheets write.
TEST(ColumnNames, KnowsTheQuantitiesAndTheirUnits) {
    struct Row {
        const char *field;
        // `other` is a quantity that is recognised but not fitted, `unknown` a name that says
        // nothing. The difference matters to the reader: a third column called "tan delta" is an
        // error, while "e1" and "e2" are accepted by their places.
        Quantity quantity;
        // `none` means that no unit is written, `dimensionless` that the field says so, as in
        // "(-)", and `unknown` that a unit is written but not one of those known, as in "T (K)".
        Unit unit;
    };
    // Case is ignored in the name but not in the unit: "F mHz" is a frequency in millihertz,
    // "f/MHz" one in megahertz.
    const Row rows[] = {
        {"frequency", Quantity::frequency, Unit::none},
        {"Freq. [Hz]", Quantity::frequency, Unit::hertz},
        {"f (kHz)", Quantity::frequency, Unit::kilohertz},
        {"frequency_hz", Quantity::frequency, Unit::hertz},
        {"f/MHz", Quantity::frequency, Unit::megahertz},
        {"F mHz", Quantity::frequency, Unit::millihertz},
        {"eps'", Quantity::eps_real, Unit::none},
        {"ε′", Quantity::eps_real, Unit::none},
        {"e'", Quantity::eps_real, Unit::none},
        {"eps_real", Quantity::eps_real, Unit::none},
        {"Epsilon'", Quantity::eps_real, Unit::none},
        {"ε_r' (-)", Quantity::eps_real, Unit::dimensionless},
        {"eps''", Quantity::eps_imag, Unit::none},
        {"ε″", Quantity::eps_imag, Unit::none},
        {"eps\"", Quantity::eps_imag, Unit::none},
        {"eps_imag", Quantity::eps_imag, Unit::none},
        {"Loss", Quantity::eps_imag, Unit::none},
        {"e''", Quantity::eps_imag, Unit::none},
        {"sigma", Quantity::sigma_real, Unit::none},
        {"σ′ (S/cm)", Quantity::sigma_real, Unit::siemens_per_cm},
        {"sigma_real_s_per_m", Quantity::sigma_real, Unit::siemens_per_metre},
        {"Conductivity [S m⁻¹]", Quantity::sigma_real, Unit::siemens_per_metre},
        {"sigma_imag_s_per_cm", Quantity::other, Unit::siemens_per_cm},
        {"tan δ", Quantity::other, Unit::none},
        {"M''", Quantity::other, Unit::none},
        {"T (K)", Quantity::other, Unit::unknown},
        {"e1", Quantity::unknown, Unit::none},
        {"Kanal 3", Quantity::unknown, Unit::none},
    };
    for (const Row &r : rows) {
        const ColumnName c = classify_column(r.field);
        EXPECT_EQ(c.quantity, r.quantity) << r.field;
        EXPECT_EQ(c.unit, r.unit) << r.field;
    }
}

TEST(SpectrumColumns, PicksColumnsByNumberOrHeaderName) {
    // T and a are there to be skipped: a reader that took the first three columns would get 300,
    // 100 and 9.
    const std::string bytes = "T,f,a,b,c\n300,100,9,2.5,1e3\n";
    DataOptions by_number;
    // Numbers count from 1, in the order frequency, eps', eps'': 2 is f (100), 4 is b (2.5) and 5
    // is c (1e3).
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
    // A chosen name that the header lacks fails the whole read; there is no falling back on the
    // places of the columns.
    Expected<Spectrum> s = read_spectrum(bytes, "in.csv", unknown);
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.error().message.find("no column named 'nope'"), std::string::npos);
}

// --columns chooses where the quantities are; the header still says their units.
TEST(SpectrumColumns, ChosenColumnsKeepTheirUnits) {
    const double sigma_per_cm = conductivity_from_loss(1000, 50);
    const std::string per_m = zavo_test::number_text(sigma_per_cm * 100);
    struct Row {
        std::string bytes;
        std::array<std::string, 3> columns;
        bool sigma_si;
        double frequency, eps_imag;
    };
    const Row rows[] = {
        {"f [kHz],eps',eps''\n0.05,4,1000\n", {"1", "2", "3"}, false, 50, 1000},
        {"f [kHz],eps',eps''\n0.05,4,1000\n", {"f [kHz]", "eps'", "eps''"}, false, 50, 1000},
        {"T;f;eps';eps''\n;MHz;;\n300;5e-5;4;1000\n", {"2", "3", "4"}, false, 50, 1000},
        {"f,eps',sigma (S/m)\n50,4," + per_m + "\n", {"1", "2", "3"}, true, 50, 1000},
        {"f,eps',sigma\n50,4," + per_m + "\n", {"1", "2", "3"}, true, 50, 1000},
    };
    for (const Row &r : rows) {
        DataOptions o;
        o.columns = r.columns;
        o.sigma_si = r.sigma_si;
        Expected<Spectrum> s = read_spectrum(r.bytes, "in.csv", o);
        ASSERT_TRUE(s.ok()) << r.bytes << s.error().to_string();
        EXPECT_EQ(s.value().frequency[0], r.frequency) << r.bytes;
        EXPECT_EQ(s.value().eps_real[0], 4.0) << r.bytes;
        EXPECT_NEAR(s.value().eps_imag[0], r.eps_imag, 1e-9) << r.bytes;
    }
    // a unit that says the column holds something else is an error, as for a named column
    const Row refused[] = {
        {"omega (rad/s),eps',eps''\n300,4,1000\n", {"1", "2", "3"}, false, 0, 0},
        {"f,eps',sigma (S/cm)\n50,4,1\n", {"1", "2", "3"}, true, 0, 0},
    };
    const char *const message[] = {"not a unit of frequency",
                                   "--sigma-si reads S/m: leave --sigma-si and --columns out"};
    for (std::size_t k = 0; k < std::size(refused); ++k) {
        DataOptions o;
        o.columns = refused[k].columns;
        o.sigma_si = refused[k].sigma_si;
        Expected<Spectrum> s = read_spectrum(refused[k].bytes, "in.csv", o);
        ASSERT_FALSE(s.ok()) << refused[k].bytes;
        EXPECT_EQ(s.error().line, 1u);
        EXPECT_NE(s.error().message.find(message[k]), std::string::npos) << s.error().message;
    }
}

TEST(SpectrumColumns, ConvertsTheConductivityInSiemensPerMetre) {
    DataOptions o;
    // Makes the reader take the conductivity in S/m and turn it into eps''.
    o.sigma_si = true;
    // sigma' = omega eps0 eps'' with the plug-in's eps0, 8.854187817e-14 F/cm
    const double f = 50.0, sigma_per_cm = conductivity_from_loss(1000, f);
    // Compared exactly, so multiplying the factors in another order may change the last bit and
    // fail here.
    EXPECT_EQ(omega_epsilon0(f), 6.283185307179586 * 50 * 8.854187817e-14);
    const std::string per_m = zavo_test::number_text(sigma_per_cm * 100);
    Expected<Spectrum> s = read_spectrum("50,4," + per_m + "\n", "in.csv", o);
    ASSERT_TRUE(s.ok()) << s.error().to_string();
    // The way to a conductivity and back rounds a few times. Doubles near 1000 lie about 1.1e-13
    // apart, so the tolerance allows some eight steps.
    EXPECT_NEAR(s.value().eps_imag[0], 1000.0, 1e-12);

    // named with its unit, it is read without --sigma-si, in S/m or S/cm
    for (const std::string &bytes :
         {"f,eps',sigma (S/cm)\n50,4," + zavo_test::number_text(sigma_per_cm) + "\n",
          "f,eps',sigma_real_s_per_m\n50,4," + per_m + "\n",
          "f;eps';σ′\nHz;;S/cm\n50;4;" + zavo_test::number_text(sigma_per_cm, true) + "\n"}) {
        // The unit comes from brackets in the header, from the end of the name, or from a row of
        // units below the header.
        Expected<Spectrum> named = read_spectrum(bytes, "in.csv");
        ASSERT_TRUE(named.ok()) << named.error().to_string();
        EXPECT_NEAR(named.value().eps_imag[0], 1000.0, 1e-12) << bytes;
    }
    // with eps'' named too, eps'' is read unless --sigma-si asks for the conductivity
    const std::string both = "f,eps',eps'',sigma (S/m)\n50,4,7," + per_m + "\n";
    // The two columns disagree on purpose: 7 shows that eps'' was read, 1000 that the conductivity
    // was.
    EXPECT_EQ(read_spectrum(both, "in.csv").value().eps_imag[0], 7.0);
    EXPECT_NEAR(read_spectrum(both, "in.csv", o).value().eps_imag[0], 1000.0, 1e-12);
    // --sigma-si reads S/m: a column that says S/cm, or only an eps'' column, is an error
    for (const char *bad : {"f,eps',sigma (S/cm)\n50,4,1\n", "f,eps',eps''\n50,4,1\n"}) {
        Expected<Spectrum> r = read_spectrum(bad, "in.csv", o);
        ASSERT_FALSE(r.ok()) << bad;
        EXPECT_NE(r.error().message.find("--sigma-si"), std::string::npos) << r.error().message;
    }

    // eps'' beyond the range of a double, or 0/0 at a frequency that is 0 once
    // multiplied by 2 pi eps0: an error, never a non-finite point
    for (const char *bytes : {"50,4,1\n1e-300,4,1e10\n", "50,4,1\n5e-324,4,0\n"}) {
        // In the first input 1e10 S/m is 1e8 S/cm, and omega eps0 is about 5.6e-313, so the
        // quotient, near 1.8e320, overflows. In the second omega eps0 underflows to 0, and 0/0 is
        // NaN.
        Expected<Spectrum> bad = read_spectrum(bytes, "in.csv", o);
        ASSERT_FALSE(bad.ok()) << bytes;
        // The first row is good, so the error must point at the row that fails, and at its
        // conductivity rather than its frequency.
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
    // Entries keep the order of the file, which the indices below rely on.
    const auto &e = f.value().entries;
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].name, "R1");
    EXPECT_EQ(*e[0].value, 1e5);
    // A bare number leaves the parameter free to vary.
    EXPECT_TRUE(e[0].vary);
    EXPECT_EQ(e[0].line, 2u);
    EXPECT_EQ(e[0].column, 3u);
    // The name is kept as spelt in the file, not turned into its ASCII form.
    EXPECT_EQ(e[1].name, "αdrc1");
    EXPECT_EQ(*e[1].min, 0.0);
    EXPECT_EQ(*e[1].max, 1.0);
    // An object may leave out the value, here only to fix the parameter; the missing value stays
    // empty instead of becoming 0.
    EXPECT_FALSE(e[2].value.has_value());
    EXPECT_FALSE(e[2].vary);
    // A null bound is the same as none.
    EXPECT_FALSE(e[3].min.has_value());
    // Compared as an optional, because `log` has three states: not given, true and false. Testing
    // it as a condition would only tell whether it was given.
    EXPECT_EQ(e[3].log, std::optional<bool>(false));
}

class RejectedParameters : public testing::TestWithParam<Fault> {};

TEST_P(RejectedParameters, NamesFileLineAndColumn) {
    // Input that ends too early is reported just past its end: the 18 characters of the
    // unterminated case give column 19. Faults in a parameter point at the opening quote of its
    // name, hence column 2 for a name right after the brace.
    expect_fault(read_parameter_file(GetParam().bytes, "p.json"), "p.json", GetParam());
}

// clang-format off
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
// clang-format on

TEST(AsciiSpelling, SpellsTheCatalogueNames) {
    EXPECT_EQ(ascii_spelling("R1"), "R1");
    EXPECT_EQ(ascii_spelling("αdrc1"), "alphadrc1");
    EXPECT_EQ(ascii_spelling("βHN3"), "betaHN3");
    EXPECT_EQ(ascii_spelling("σdc"), "sigmadc");
    EXPECT_EQ(ascii_spelling("νc"), "nuc");
    // ε is spelt "eps", not "epsilon", and ∞ "inf"; each character is replaced on its own.
    EXPECT_EQ(ascii_spelling("ε∞"), "epsinf");
    EXPECT_EQ(ascii_spelling("Δε1"), "Deltaeps1");
    EXPECT_EQ(ascii_spelling("τD"), "tauD");
    EXPECT_EQ(ascii_spelling("Ω"), "Omega");
    // A character without a spelling becomes 'u' and its code point in four hex digits: the bytes
    // E2 82 AC encode U+20AC.
    EXPECT_EQ(ascii_spelling("x\xE2\x82\xAC"), "xu20AC");  // euro sign
    // A byte that is not UTF-8 is spelt by its own value, and reading goes on after it. The
    // literal is split because "\xFFa" would take the 'a' as a further hex digit.
    EXPECT_EQ(ascii_spelling("\xFF"
                             "a"),
              "u00FFa");  // not UTF-8
    // Counts characters, not bytes: α takes two bytes, so the name has 6 bytes but a width of 5.
    EXPECT_EQ(display_width("αdrc1"), 5u);
}

}  // namespace
}  // namespace zavo_host
