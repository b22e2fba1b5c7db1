// SPDX-License-Identifier: MIT
// Names with control characters quoted the way `ls --quoting-style=shell-escape`
// quotes them (the expected texts are what ls printed for these names under
// C.UTF-8); names without are left as they are. And
// the stop signals installed so that blocked calls are interrupted.
#include <gtest/gtest.h>

#include <csignal>

#include "cli/QuoteName.h"
#include "cli/Signals.h"

using namespace kadrune::cli;

TEST(QuoteName, ControlCharactersAreQuotedAsLsDoes)
{
    const struct {
        const char* name;
        const char* ls;
    } cases[] = {
        {"plain.wav", "plain.wav"},
        {"with space.wav", "with space.wav"}, // nothing to hide from a terminal
        {"caf\xc3\xa9.wav", "caf\xc3\xa9.wav"},
        {"a\x1b[31mb", "'a'$'\\033''[31mb'"},
        {"caf\xc3\xa9\x01", "'caf\xc3\xa9'$'\\001'"},
        {"it's\nx", "'it'\\''s'$'\\n''x'"},
        {"tab\there", "'tab'$'\\t''here'"},
        {"\x7f" "del", "''$'\\177''del'"},
        {"a\x01\x02" "b", "'a'$'\\001\\002''b'"},
        {"x\xc2\x85y", "'x'$'\\302\\205''y'"}, // a C1 control in UTF-8
        {"bad\xffz", "'bad'$'\\377''z'"},
        {"end\x1b", "'end'$'\\033'"},
        {"\a\b\f\r\v!", "''$'\\a\\b\\f\\r\\v''!'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.ls, QuoteName(c.name)) << c.ls;
}

TEST(QuoteName, ReasonsKeepTheirTextAndLoseTheirControls)
{
    EXPECT_EQ("a.wav: no such file", EscapeControls("a.wav: no such file"));
    EXPECT_EQ("x\\033[2Jy: bad", EscapeControls("x\x1b[2Jy: bad"));
}

TEST(StopSignals, BlockedCallsAreInterruptedAndAFileOverTheLimitFailsAlone)
{
    CatchStopSignals();
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        struct sigaction now {};
        ASSERT_EQ(0, sigaction(s, nullptr, &now));
        EXPECT_NE(SIG_DFL, now.sa_handler) << s;
        EXPECT_NE(SIG_IGN, now.sa_handler) << s;
        EXPECT_EQ(0, now.sa_flags & SA_RESTART) << s;
    }
    struct sigaction xfsz {};
    ASSERT_EQ(0, sigaction(SIGXFSZ, nullptr, &xfsz));
    EXPECT_EQ(SIG_IGN, xfsz.sa_handler);
    EXPECT_EQ(141, ExitStatusFor(SIGPIPE));
    EXPECT_EQ(130, ExitStatusFor(SIGINT));
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ})
        std::signal(s, SIG_DFL);
}
