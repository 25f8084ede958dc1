// Package identity and descriptors, through the loaded library.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "numeric.h"
#include "plugin.h"

namespace zavo_test {
namespace {

const Plugin &lib() { return Plugin::get(); }

// UTF-8 spelled out byte by byte, so the test does not depend on how this
// file is encoded.
#define A "\xce\xb1"   // alpha U+03B1
#define B "\xce\xb2"   // beta U+03B2
#define DE "\xce\x94\xce\xb5"  // Delta epsilon
#define EPS "\xce\xb5" // epsilon U+03B5
#define NU "\xce\xbd"  // nu U+03BD
#define SIG "\xcf\x83" // sigma U+03C3
#define TAU "\xcf\x84" // tau U+03C4
#define OHM "\xce\xa9" // Greek capital omega U+03A9
#define INF "\xe2\x88\x9e"  // infinity U+221E

const char *const kNames[25] = {
    "R1", "C1", A "drc1", B "drc1", "R2", "C2", A "drc2", B "drc2", SIG "dc", NU "c", "s",
    EPS INF, DE "1", A "HN1", B "HN1", TAU "HN1", DE "2", A "HN2", B "HN2", TAU "HN2",
    DE "3", A "HN3", B "HN3", TAU "HN3", TAU "D"};

const char *const kDescriptions[25] = {
    "Resistivity of first distributed RC",
    "Capacity of first distributed RC",
    "Symmetric broadening of first distributed RC",
    "Asymmetrische broadening of first distributed RC",
    "Resistivity of second distributed RC",
    "Capacity of second distributed RC",
    "Symmetric broadening of second distributed RC",
    "Asymmetric broadening of second distributed RC",
    "DC conductivity (1/" OHM "cm)",
    "Hopping rate. Set to 0 if UDR not used.",
    "UDR exponent",
    "Dielectric constant at infinite frequency",
    "Relaxation strength of Havriliak-Negami relaxation 1",
    "Symmetric broadening of Havriliak-Negami relaxation 1",
    "Asymmetric broadening of Havriliak-Negami relaxation 1",
    "Relaxation time of Havriliak-Negami relaxation 1. Set to 0 if HN not used.",
    "Relaxation strength of Havriliak-Negami relaxation 2",
    "Symmetric broadening of Havriliak-Negami relaxation 2",
    "Asymmetric broadening of Havriliak-Negami relaxation 2",
    "Relaxation time of Havriliak-Negami relaxation 2. Set to 0 if HN not used.",
    "Relaxation strength of Havriliak-Negami relaxation 3",
    "Symmetric broadening of Havriliak-Negami relaxation 3",
    "Asymmetric broadening of Havriliak-Negami relaxation 3",
    "Relaxation time of Havriliak-Negami relaxation 3. Set to 0 if HN not used.",
    "Relaxation time of ion hopping in Dyre-model"};

const double kDefaults[25] = {0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 1, 0,
                              0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0};

struct Expected {
    const char *name;
    const char *description;
    const char *version;
    int32_t parameter_count;
};

const Expected kFunctions[2] = {
    {"DRC-DRC-(3HN|1UDR)",
     "Series of two DRC and one sample. Sample is a parallel circuit of 1 UDR, 3 Hav-Neg and "
     EPS INF ".",
     "2.0", 24},
    {"DRC-DRC-(3HN|1UDR|Dyre)",
     "Series of two DRC and one sample. Sample is a parallel circuit of 1 UDR, 3 Hav-Neg, " EPS INF
     " and Dyre-model.",
     "1.0", 25},
};

// The byte ranges of the members a fill writes.
struct Range {
    std::size_t begin, end;
};
#define MEMBER(m) Range{offsetof(FitFunctionInfo, m), offsetof(FitFunctionInfo, m) + sizeof(FitFunctionInfo::m)}
const Range kWritten[12] = {
    MEMBER(name), MEMBER(display_name), MEMBER(description), MEMBER(category),
    MEMBER(x_dimension), MEMBER(y_dimension), MEMBER(parameter_count), MEMBER(parameter_names),
    MEMBER(parameter_descriptions), MEMBER(parameter_flags), MEMBER(parameter_defaults),
    MEMBER(version)};
#undef MEMBER

bool written(std::size_t offset) {
    for (const Range &r : kWritten)
        if (offset >= r.begin && offset < r.end) return true;
    return false;
}

// A descriptor inside a larger buffer of sentinel bytes, as a host that
// allocates a bigger record of its own would pass it.
struct SentinelRecord {
    static constexpr std::size_t kSlack = 64;
    alignas(8) unsigned char bytes[sizeof(FitFunctionInfo) + kSlack];

    explicit SentinelRecord(uint32_t index, unsigned char fill = 0xA5) {
        std::memset(bytes, fill, sizeof bytes);
        std::memcpy(bytes + offsetof(FitFunctionInfo, index), &index, sizeof index);
    }
    FitFunctionInfo *info() { return reinterpret_cast<FitFunctionInfo *>(bytes); }
};

// Every byte outside the written members is as it was before the call.
void expect_only_written_members_changed(const SentinelRecord &before, const SentinelRecord &after) {
    for (std::size_t i = 0; i < sizeof before.bytes; ++i) {
        if (written(i)) continue;
        ASSERT_EQ(before.bytes[i], after.bytes[i]) << "byte " << i << " changed";
    }
}

void expect_catalogue(const FitFunctionInfo &info, int fn) {
    const Expected &e = kFunctions[fn];
    EXPECT_STREQ(info.name, e.name);
    EXPECT_EQ(info.display_name, info.name) << "display_name must be the same pointer as name";
    EXPECT_STREQ(info.description, e.description);
    EXPECT_STREQ(info.category, "Dielectric");
    EXPECT_STREQ(info.version, e.version);
    EXPECT_EQ(info.x_dimension, 1);
    EXPECT_EQ(info.y_dimension, 2);
    ASSERT_EQ(info.parameter_count, e.parameter_count);
    for (int i = 0; i < info.parameter_count; ++i) {
        SCOPED_TRACE("parameter " + std::to_string(i));
        EXPECT_STREQ(info.parameter_names[i], kNames[i]);
        EXPECT_STREQ(info.parameter_descriptions[i], kDescriptions[i]);
        EXPECT_EQ(info.parameter_flags[i], 1);
        EXPECT_EQ(bits(info.parameter_defaults[i]), bits(kDefaults[i]));
    }
}

TEST(Package, IdentityIsConstant) {
    for (int call = 0; call < 3; ++call) {
        EXPECT_STREQ(lib().package_name(), "zavo");
        EXPECT_EQ(lib().package_name(), lib().package_name());
        EXPECT_EQ(lib().functions_count(), 2);
    }
}

TEST(Descriptor, GenericFillWritesOnlyItsMembers) {
    for (uint32_t index : {0u, 1u}) {
        for (unsigned char fill : {0x00, 0xA5, 0xFF}) {
            SCOPED_TRACE("index " + std::to_string(index) + " fill " + std::to_string(fill));
            const SentinelRecord before(index, fill);
            SentinelRecord after = before;
            ASSERT_EQ(lib().fitfunc_get_info(after.info()), FITFUNC_OK);
            expect_only_written_members_changed(before, after);
            expect_catalogue(*after.info(), static_cast<int>(index));
        }
    }
}

TEST(Descriptor, RejectedIndexLeavesRecordUntouched) {
    for (uint32_t index : {2u, 3u, 1024u, 0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE("index " + std::to_string(index));
        const SentinelRecord before(index);
        SentinelRecord after = before;
        EXPECT_EQ(lib().fitfunc_get_info(after.info()), FITFUNC_NO_SUCH_FUNCTION);
        EXPECT_EQ(std::memcmp(before.bytes, after.bytes, sizeof before.bytes), 0);
    }
}

TEST(Descriptor, NamedFillersIgnoreIndexAndMatchGeneric) {
    const Plugin::NamedGetInfo named[2] = {lib().drc_drc_1hn1s_get_info,
                                           lib().drc_drc_1hn1s_dyre_get_info};
    for (int fn = 0; fn < 2; ++fn) {
        // an index naming the other function, or none, is neither read nor written
        for (uint32_t index : {static_cast<uint32_t>(1 - fn), 7u}) {
            SCOPED_TRACE("function " + std::to_string(fn) + " index " + std::to_string(index));
            const SentinelRecord before(index);
            SentinelRecord after = before;
            named[fn](after.info());
            expect_only_written_members_changed(before, after);
            EXPECT_EQ(after.info()->index, index);
            expect_catalogue(*after.info(), fn);

            SentinelRecord generic(static_cast<uint32_t>(fn));
            ASSERT_EQ(lib().fitfunc_get_info(generic.info()), FITFUNC_OK);
            for (const Range &r : kWritten)
                EXPECT_EQ(std::memcmp(after.bytes + r.begin, generic.bytes + r.begin, r.end - r.begin), 0)
                    << "member at offset " << r.begin << " differs from the generic fill";
        }
    }
}

TEST(Descriptor, StringsAreUtf8AsBytes) {
    SentinelRecord r(0);
    ASSERT_EQ(lib().fitfunc_get_info(r.info()), FITFUNC_OK);
    // "alpha drc1" is six bytes: a host measuring in bytes sees more than
    // the visible characters
    EXPECT_EQ(std::strlen(r.info()->parameter_names[2]), 6u);
    EXPECT_EQ(std::strcmp(r.info()->parameter_descriptions[8] + 19, "\xce\xa9" "cm)"), 0)
        << "the ohm is U+03A9, not the ohm sign U+2126";
}

TEST(Descriptor, FunctionsShareTheFirst24ParametersButNotTheirArrays) {
    SentinelRecord f0(0), f1(1);
    ASSERT_EQ(lib().fitfunc_get_info(f0.info()), FITFUNC_OK);
    ASSERT_EQ(lib().fitfunc_get_info(f1.info()), FITFUNC_OK);
    // each function has its own four arrays
    EXPECT_NE(f0.info()->parameter_names, f1.info()->parameter_names);
    EXPECT_NE(f0.info()->parameter_descriptions, f1.info()->parameter_descriptions);
    EXPECT_NE(f0.info()->parameter_flags, f1.info()->parameter_flags);
    EXPECT_NE(f0.info()->parameter_defaults, f1.info()->parameter_defaults);
}

}  // namespace
}  // namespace zavo_test
