// Package identity and descriptors, through the loaded library.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "numeric.h"
#include "plugin.h"
#include "reference.h"

namespace zavo_test {
namespace {

const Plugin &lib() { return Plugin::get(); }

// A descriptor inside a larger buffer of sentinel bytes, as a host that
// allocates a bigger record of its own would pass it.
struct SentinelRecord {
    // Extra bytes past the record, so that a write beyond its end lands in the buffer and is
    // noticed.
    static constexpr std::size_t kSlack = 64;
    // The alignment lets the raw bytes be used as a FitFunctionInfo, whose members include
    // pointers.
    alignas(8) unsigned char bytes[sizeof(FitFunctionInfo) + kSlack];

    explicit SentinelRecord(uint32_t index, unsigned char fill = 0xA5) {
        std::memset(bytes, fill, sizeof bytes);
        // The index is set after the fill, which would otherwise overwrite it. memcpy puts it at
        // the member's offset without going through the struct.
        std::memcpy(bytes + offsetof(FitFunctionInfo, index), &index, sizeof index);
    }
    FitFunctionInfo *info() { return reinterpret_cast<FitFunctionInfo *>(bytes); }
};

// Every byte outside the written members is as it was before the call.
void expect_only_written_members_changed(const SentinelRecord &before,
                                         const SentinelRecord &after) {
    // The loop runs over the whole buffer, so padding, the index and the slack are all checked. A
    // failed ASSERT leaves this helper only; the calling test goes on.
    for (std::size_t i = 0; i < sizeof before.bytes; ++i) {
        if (zavo_written_byte(i)) continue;
        ASSERT_EQ(before.bytes[i], after.bytes[i]) << "byte " << i << " changed";
    }
}

// Checks a filled record against the expected tables for function fn. The names, descriptions and
// defaults come from tables common to both functions, so this also shows that the first 24
// parameters are the same in each.
void expect_catalogue(const FitFunctionInfo &info, int fn) {
    const Expected &e = kFunctions[fn];
    EXPECT_STREQ(info.name, e.name);
    // EXPECT_EQ on two char pointers compares addresses, unlike EXPECT_STREQ, which compares text.
    EXPECT_EQ(info.display_name, info.name) << "display_name must be the same pointer as name";
    EXPECT_STREQ(info.description, e.description);
    EXPECT_STREQ(info.category, "Dielectric");
    EXPECT_STREQ(info.version, e.version);
    EXPECT_EQ(info.x_dimension, 1);
    EXPECT_EQ(info.y_dimension, 2);
    // Fatal because the count bounds the loop: a wrong one could index past the expected tables or
    // the library's arrays.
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
        // Two calls must return the same address, not just equal text.
        EXPECT_EQ(lib().package_name(), lib().package_name());
        EXPECT_EQ(lib().functions_count(), 2);
    }
}

TEST(Descriptor, GenericFillWritesOnlyItsMembers) {
    for (uint32_t index : {0u, 1u}) {
        // A stray write is invisible where it stores the byte already there: a zero over the 0x00
        // fill goes unseen but shows over 0xA5 or 0xFF.
        for (unsigned char fill : {0x00, 0xA5, 0xFF}) {
            SCOPED_TRACE("index " + std::to_string(index) + " fill " + std::to_string(fill));
            const SentinelRecord before(index, fill);
            SentinelRecord after = before;
            // Stops here on failure, since expect_catalogue() would otherwise follow pointers made
            // of fill bytes.
            ASSERT_EQ(lib().fitfunc_get_info(after.info()), FITFUNC_OK);
            expect_only_written_members_changed(before, after);
            expect_catalogue(*after.info(), static_cast<int>(index));
        }
    }
}

TEST(Descriptor, RejectedIndexLeavesRecordUntouched) {
    // 2 is the first invalid index. 0x80000000 and 0xFFFFFFFF are negative when read as signed, so
    // a signed test for index < 2 would wrongly let them through.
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

            // The generic fill needs the true index, unlike the named one. The members are then
            // compared as raw bytes, so the pointers must be equal too: both routes have to hand
            // out the same strings and arrays.
            SentinelRecord generic(static_cast<uint32_t>(fn));
            ASSERT_EQ(lib().fitfunc_get_info(generic.info()), FITFUNC_OK);
            for (const WrittenMember &m : kWrittenMembers)
                EXPECT_EQ(std::memcmp(after.bytes + m.offset, generic.bytes + m.offset, m.size), 0)
                    << "member at offset " << m.offset << " differs from the generic fill";
        }
    }
}

TEST(Descriptor, StringsAreUtf8AsBytes) {
    // Offsets into these strings count bytes. The last check skips 19 bytes of description 8 and
    // compares the rest to its end. Its ohm is in octal because an octal escape stops after three
    // digits, while "\xa9cm" would take the c as another hex digit.
    SentinelRecord r(0);
    ASSERT_EQ(lib().fitfunc_get_info(r.info()), FITFUNC_OK);
    // "alpha drc1" is six bytes: a host measuring in bytes sees more than
    // the visible characters
    EXPECT_EQ(std::strlen(r.info()->parameter_names[2]), 6u);
    // U+03A9 in octal escapes, "\316\251" = "\xce\xa9"
    EXPECT_EQ(std::strcmp(r.info()->parameter_descriptions[8] + 19, "\316\251cm)"), 0)
        << "the ohm is U+03A9, not the ohm sign U+2126";
}

TEST(Descriptor, FunctionsShareTheFirst24ParametersButNotTheirArrays) {
    // Both records stay filled side by side, and the checks below compare addresses: equal
    // contents are fine, a shared array is not.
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
