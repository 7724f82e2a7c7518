// zsim as a user meets it: the built program, run with arguments, its exit status and output.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/apps/ZsimProcess.h"

namespace {

using test::Ran;
using test::run;
using test::Zsim;

// Runs the program once for each bad command line and expects the same shape of answer: status 2,
// nothing on the output, and one error line that names the problem and ends with the hint.
TEST(CommandLine, UsageErrorsExitTwoWithOneLineAndAHint) {
    // A path that exists but is a folder, for the --prefs case, which needs a file.
    const std::string folder = std::filesystem::temp_directory_path().string();
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    // The seed cases sit on both sides of the 64-bit range: 18446744073709551615 is 2^64 - 1, and
    // the number ending in 616 is the first that no longer fits.
    const Case cases[] = {
        {{"--seed", "-1"}, "a seed is a whole number from 0 to 18446744073709551615"},
        {{"--seed", "18446744073709551616"}, "a seed is at most 18446744073709551615"},
        {{"--seed", "7x"}, "a seed is a whole number"},
        {{"scene", "Tutorial", "--seconds", "-3"}, "above 0, not \"-3\""},
        {{"scene", "Tutorial", "--seconds", "nan"}, "above 0, not \"nan\""},
        {{"scene", "Tutorial", "--seconds", "inf"}, "above 0"},
        {{"--max-seconds", "0"}, "above 0"},
        {{"batch", "--seeds", "0"}, "at least 1"},
        {{"batch", "--seeds", "-5"}, "at least 1"},
        {{"batch", "--jobs", "-1"}, "at least 0"},
        {{"--prefs", folder}, "is a directory"},
        {{"--log", "/no/such/folder/run.log"}, "--log: cannot write /no/such/folder/run.log"},
        {{"--bogus"}, "--bogus"},
        {{"scene"}, "name"},
    };
    for (const Case& c : cases) {
        // The first and last arguments name the case, as in "--seed 7x"; a lone argument appears
        // twice.
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        const Ran ran = run(c.args);
        EXPECT_EQ(ran.status, 2);
        EXPECT_EQ(ran.out, "") << "nothing is played";
        EXPECT_NE(ran.err.find(c.says), std::string::npos) << ran.err;
        EXPECT_NE(ran.err.find("(see zsim --help)\n"), std::string::npos) << ran.err;
        // Exactly one line break means that the message and the hint share a line.
        EXPECT_EQ(std::count(ran.err.begin(), ran.err.end(), '\n'), 1) << ran.err;
    }
}

TEST(CommandLine, HelpListsTheExitStatusesAndTheEnvironment) {
    const Ran ran = run({"--help"});
    EXPECT_EQ(ran.status, 0);
    // The blanks around 2 and 130 keep the search from matching those digits inside a longer
    // number.
    for (const char* text : {"Exit status:", "  2 ", "  130 ", "Environment:", "ZSIM_CONTENT"}) {
        EXPECT_NE(ran.out.find(text), std::string::npos) << text;
    }
}

// These command lines are well formed, so the status is 1 and not the 2 of a usage error, and the
// reason is found in the output, not in the error stream.
TEST(CommandLine, RunsThatCannotStartExitOne) {
    struct Case {
        std::vector<std::string> args;
        std::string contentEnv;
        const char* says;
    };
    const Case cases[] = {
        {{"scene", "NoSuchScene"}, "", "the scene \"NoSuchScene\" could not be opened"},
        {{}, "/no/such/content", "the build list could not be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        const Ran ran = run(c.args, c.contentEnv);
        EXPECT_EQ(ran.status, 1);
        EXPECT_NE(ran.out.find(c.says), std::string::npos) << ran.out;
        // A run that never started still prints its summary, with no time played.
        EXPECT_NE(ran.out.find("played: 0.0 s"), std::string::npos) << ran.out;
    }
}

TEST(CommandLine, OneSceneStopsWhereTheSceneWouldChange) {
    const Ran ran = run({"scene", "Tutorial", "--seconds", "600"});
    EXPECT_EQ(ran.status, 0) << ran.out;
    EXPECT_NE(ran.out.find("the scene would change to \"Level2\""), std::string::npos) << ran.out;
    // The message about the change has Level2 in quotes, so it does not match this text; a frame
    // of the next scene would.
    EXPECT_EQ(ran.out.find("scene Level2"), std::string::npos) << "no frame of the next scene";
    // The run must end at the scene change, before its 600 seconds are used up.
    EXPECT_EQ(ran.out.find("played: 600.0 s"), std::string::npos);
}

TEST(CommandLine, QuietSilencesTheBatchWhereverItIsGiven) {
    for (const auto& args : {std::vector<std::string>{"batch", "--seeds", "3", "--quiet"},
                             std::vector<std::string>{"-q", "batch", "--seeds", "3"}}) {
        const Ran ran = run(args);
        EXPECT_EQ(ran.status, 0);
        EXPECT_EQ(ran.err, "");
        // rfind from position 0 can match nowhere but at the very start, so any line printed
        // before the summary fails the check.
        EXPECT_EQ(ran.out.rfind("runs: 3 (seeds 1 .. 3)\nclear rate: 3/3", 0), 0u)
            << "only the summary:\n"
            << ran.out;
    }
}

TEST(CommandLine, BatchProgressIsAPlainLineEveryTenthOffATerminal) {
    const Ran ran = run({"batch", "--seeds", "20", "--jobs", "4"});
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.err.find('\r'), std::string::npos);
    EXPECT_NE(ran.err.find("zsim batch: 2/20 runs done (10%)\n"), std::string::npos) << ran.err;
    EXPECT_NE(ran.err.find("zsim batch: 20/20 runs done (100%)\n"), std::string::npos);
    // A tenth of 20 runs is 2, so lines come at 2, 4 and so on up to 20: ten in all.
    EXPECT_EQ(std::count(ran.err.begin(), ran.err.end(), '\n'), 10) << ran.err;
    EXPECT_EQ(ran.out.find("runs done"), std::string::npos) << "progress is not in the output";
}

TEST(CommandLine, BatchProgressIsABarOnATerminal) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    // These two errors mean that the system offers no pseudo-terminal device; any other failure is
    // caught by the assertion below.
    if (master < 0 && (errno == ENOENT || errno == ENODEV)) {
        GTEST_SKIP() << "this machine has no pseudo-terminals";
    }
    ASSERT_GE(master, 0);
    // The other end of the pair can be opened once access is granted and the lock is taken off, in
    // this order.
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    Zsim zsim({"batch", "--seeds", "4", "--jobs", "2"}, {}, terminal);
    // The child has the terminal by now. If this process kept its own copy open, the read loop
    // below would never see the end and would hang.
    close(terminal);
    std::string shown;
    char buffer[512];
    // Once the last copy of the terminal is closed, read returns 0 or, on Linux, fails with EIO;
    // either ends the loop. Reading before wait() keeps the child from blocking on a full terminal
    // buffer.
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) {
        shown.append(buffer, static_cast<std::size_t>(n));
    }
    close(master);
    const Ran ran = zsim.wait();
    EXPECT_EQ(ran.status, 0);
    EXPECT_NE(shown.find("\r[##############################] 4/4"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("runs done"), std::string::npos);
}

// A batch stopped by either signal stops its children and reports what finished.
TEST(CommandLine, AStoppedBatchLeavesNoChildAndPrintsAPartialSummary) {
    // Both signals must end in status 130, although a shell would report a plain death by SIGTERM
    // as 143.
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        // A million runs cannot finish before the signal arrives, so the summary has to be a
        // partial one.
        Zsim zsim({"batch", "--seeds", "1000000", "--jobs", "3"});
        // Wait until it has started playing.
        for (int i = 0; i < 500 && zsim.out().empty(); ++i) {
            // At most 500 rounds of 10 ms, about 5 s, so a batch that prints nothing does not hold
            // the test up for good.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // The signal goes to this one process, so the batch itself has to stop the runs it
        // started.
        kill(zsim.pid(), signal);
        const Ran ran = zsim.wait();
        EXPECT_EQ(ran.status, 130);
        // The batch has been waited for, so whatever is still alive in its group is a run it did
        // not stop.
        EXPECT_FALSE(zsim.groupAlive()) << "a run was left behind";
        EXPECT_NE(ran.out.find("interrupted: partial summary of the "), std::string::npos)
            << ran.out;
        EXPECT_NE(ran.out.find(" of 1000000 runs that finished"), std::string::npos);
    }
}

}  // namespace
