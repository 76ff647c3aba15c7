/*
 * Checks the two conversion functions for their results, their fallback text and their warning
 * about a missing codeset. Cases that hold in both directions are written once and take the
 * function as a parameter; the others name the function they call. A result held in a GString_ is
 * released with g_free even when a failed assertion leaves the test early. Warnings are seen only
 * while a CriticalCapture lives, so it has to be made before the call it observes.
 */
#include "ulmconvert.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct GFree
{
    void operator()(char *p) const { g_free(p); }
};
using GString_ = std::unique_ptr<char, GFree>;

// Collects the criticals GLib logs in the default domain while it lives.
class CriticalCapture
{
public:
    CriticalCapture()
    {
        // The fatal flag is in the mask so that criticals GLib has been told to treat as fatal
        // reach this handler too. The handler keeps a pointer to this object, so the destructor
        // has to remove it.
        id_ = g_log_set_handler(nullptr, GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_FLAG_FATAL),
                                &CriticalCapture::handle, this);
    }
    ~CriticalCapture() { g_log_remove_handler(nullptr, id_); }

    std::vector<std::string> messages;

private:
    static void handle(const gchar *, GLogLevelFlags, const gchar *message, gpointer self)
    {
        static_cast<CriticalCapture *>(self)->messages.emplace_back(message);
    }
    guint id_;
};

using Fn = char *(*)(const char *, const char *);

struct Direction
{
    const char *name;
    Fn fn;
};

// Test names and failure messages show the function, not the struct's bytes.
void PrintTo(const Direction &d, std::ostream *os)
{
    *os << d.name;
}

class BothDirections : public ::testing::TestWithParam<Direction>
{
};

TEST_P(BothDirections, NullCodesetWarnsWithOwnNameAndReturnsNull)
{
    const Direction &d = GetParam();
    // With both texts null the warning must still come, which shows that the codeset is checked
    // before the string.
    for (const char *text : {static_cast<const char *>(nullptr), "abc"}) {
        // A new capture for each text, so the expected count is 1 both times.
        CriticalCapture capture;
        EXPECT_EQ(d.fn(nullptr, text), nullptr);
        ASSERT_EQ(capture.messages.size(), 1u);
        EXPECT_EQ(capture.messages[0],
                  std::string(d.name) + ": assertion 'codeset != NULL' failed");
    }
}

TEST_P(BothDirections, NullStringIsNullWithoutWarning)
{
    CriticalCapture capture;
    EXPECT_EQ(GetParam().fn("LATIN1", nullptr), nullptr);
    EXPECT_TRUE(capture.messages.empty());
}

TEST_P(BothDirections, UnknownCodesetGivesFallbackNotInput)
{
    // The whole result is compared, so no part of the input text can hide in it.
    GString_ r(GetParam().fn("NOSUCHSET", "secret text"));
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r.get(), "??unknown-codeset:NOSUCHSET??");
}

TEST_P(BothDirections, EmptyTextGivesNewEmptyString)
{
    GString_ r(GetParam().fn("LATIN1", ""));
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r.get(), "");
}

INSTANTIATE_TEST_SUITE_P(Ulm, BothDirections,
                         ::testing::Values(Direction{"ulm_convert_to_utf8", ulm_convert_to_utf8},
                                           Direction{"ulm_convert_from_utf8",
                                                     ulm_convert_from_utf8}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(UlmConvert, Latin1RoundTrip)
{
    // One Latin-1 byte turns into two: four bytes in, five out, and four again on the way back.
    GString_ utf8(ulm_convert_to_utf8("LATIN1", "caf\xE9"));
    ASSERT_NE(utf8, nullptr);
    EXPECT_STREQ(utf8.get(), "caf\xC3\xA9");

    GString_ back(ulm_convert_from_utf8("LATIN1", utf8.get()));
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back.get(), "caf\xE9");
}

TEST(UlmConvert, ConversionFailuresGiveFallback)
{
    // The third text is the euro sign, which Latin-1 lacks. The last is a single byte, half of a
    // UTF-16 unit.
    struct Row
    {
        const char *what;
        Fn fn;
        const char *codeset;
        const char *text;
    } rows[] = {
        {"invalid UTF-8 input", ulm_convert_from_utf8, "LATIN1", "ab\xFF\xFE"},
        {"incomplete UTF-8 sequence at the end", ulm_convert_from_utf8, "LATIN1", "ab\xC3"},
        {"character the target cannot hold", ulm_convert_from_utf8, "LATIN1", "\xE2\x82\xAC"},
        {"invalid in the source set", ulm_convert_to_utf8, "UTF-16LE", "a"},
    };
    for (const Row &row : rows) {
        GString_ r(row.fn(row.codeset, row.text));
        ASSERT_NE(r, nullptr) << row.what;
        EXPECT_EQ(std::string(r.get()), std::string("??unknown-codeset:") + row.codeset + "??")
            << row.what;
    }
}

TEST(UlmConvert, ResultIsIndependentCopyOfAsciiText)
{
    const char text[] = "plain";
    char *r = ulm_convert_to_utf8("ASCII", text);
    ASSERT_NE(r, nullptr);
    // ASCII text has the same bytes in UTF-8, so the contents cannot tell a copy from the input;
    // the address can.
    EXPECT_NE(static_cast<const char *>(r), text);
    EXPECT_STREQ(r, "plain");
    g_free(r);
}

} // namespace
