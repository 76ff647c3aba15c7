/*
 * Calls run_guard once for each table row with three substitute steps that note when they run,
 * then compares the exit status and the steps reached with the row. The steps share local flags by
 * reference, which is how the console step can tell that verification came before it. Verification
 * is expected in every row, while the other two steps depend on the arguments and on the earlier
 * answers.
 */
#include "runguard.h"

#include "rowprint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct GuardCase
{
    const char *name;
    std::vector<const char *> arguments; // after the program name
    // What the verification step returns: 0 accepts the caller, and a nonzero value is the
    // expected exit status unless the console check ends the run with 6.
    int verification;
    bool local;
    int status;
    bool localChecked;
    bool waited;
};

void PrintTo(const GuardCase &c, std::ostream *os)
{
    // Copied into strings because shown has an overload for a vector of strings, not for one of C
    // string pointers.
    std::vector<std::string> arguments(c.arguments.begin(), c.arguments.end());
    *os << c.name << ": arguments " << shown(arguments) << ", verification " << c.verification
        << ", local " << c.local << " -> status " << c.status << ", local checked "
        << c.localChecked << ", waited " << c.waited;
}

class GuardSequence : public ::testing::TestWithParam<GuardCase>
{
};

TEST_P(GuardSequence, ChecksTheConsoleBeforeActingOnTheVerification)
{
    const GuardCase &c = GetParam();
    std::vector<char *> argv{const_cast<char *>("sakguard")};
    for (const char *a : c.arguments)
        argv.push_back(const_cast<char *>(a));
    // Ends the array with a null pointer as main's argv does. The count passed to run_guard leaves
    // it out: {"dm"} makes three elements and an argc of 2.
    argv.push_back(nullptr);

    bool verified = false;
    bool localChecked = false;
    bool waited = false;
    const orv_sak::GuardSteps steps{
        [&] {
            verified = true;
            return c.verification;
        },
        [&] {
            EXPECT_TRUE(verified) << "the caller is verified first";
            localChecked = true;
            return c.local;
        },
        [&] {
            waited = true;
            return 0;
        },
    };
    EXPECT_EQ(orv_sak::run_guard(int(argv.size()) - 1, argv.data(), steps), c.status);
    EXPECT_TRUE(verified);
    EXPECT_EQ(localChecked, c.localChecked);
    EXPECT_EQ(waited, c.waited);
}

// The near misses of "dm" have a console that is not local, so taking one for "dm" would show as
// status 0 and a wait instead of 6. In refusedNotLocal the 6 replaces verification's 2, whereas
// dmRefusedCaller keeps its 4 because no console check runs.
INSTANTIATE_TEST_SUITE_P(
    Table, GuardSequence,
    ::testing::Values(GuardCase{"acceptedLocal", {}, 0, true, 0, true, true},
                      GuardCase{"acceptedNotLocal", {}, 0, false, 6, true, false},
                      GuardCase{"refusedLocal", {}, 3, true, 3, true, false},
                      GuardCase{"refusedNotLocal", {}, 2, false, 6, true, false},
                      GuardCase{"launcherRefusedNotLocal", {}, 4, false, 6, true, false},
                      GuardCase{"dmSkipsTheCheck", {"dm"}, 0, false, 0, false, true},
                      GuardCase{"dmRefusedCaller", {"dm"}, 4, false, 4, false, false},
                      GuardCase{"upperCaseDm", {"DM"}, 0, false, 6, true, false},
                      GuardCase{"dmAndMore", {"dm", "x"}, 0, false, 6, true, false},
                      GuardCase{"dmTwice", {"dm", "dm"}, 0, false, 6, true, false},
                      GuardCase{"dmPrefix", {"dmx"}, 0, false, 6, true, false},
                      GuardCase{"emptyArgument", {""}, 0, true, 0, true, true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
