// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "cli/Commands.h"
#include "cli/Edits.h"
#include "cli/TermProgress.h"
#include "support/WavBuilder.h"

using namespace kadrune;
using namespace kadrune::cli;
using namespace kadrune::test;

namespace {

TEST(CliPosition, ParsesBytesAndSeconds)
{
    struct Case {
        const char* text;
        bool ok;
        uint32_t bytesAt176400; // ToBytes with 176400 bytes per second, no cap
    } cases[] = {
        {"0", true, 0},
        {"123", true, 123},
        {"4294967295", true, 4294967295u},
        {"2s", true, 352800},
        {"1.5s", true, 264600},
        {".5s", true, 88200},
        {"0.0001s", true, 17},         // 17.64 bytes, truncated
        {"0.123456789s", true, 21777}, // nine digits: 21777.7...
        {"1.", false, 0},
        {"1.5", false, 0},             // bytes are whole
        {"1.s", false, 0},
        {"s", false, 0},
        {"", false, 0},
        {"-1", false, 0},
        {"+1", false, 0},
        {"1e3", false, 0},
        {"12ms", false, 0},
        {"0.1234567891s", false, 0},   // more digits than a nanosecond
        {"1 s", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Position p;
        ASSERT_EQ(c.ok, ParsePosition(c.text, p));
        if (c.ok) {
            EXPECT_EQ(c.bytesAt176400, p.ToBytes(176400, UINT32_MAX));
        }
    }
}

TEST(CliPosition, BytesStopAtTheLimit)
{
    Position p;
    ASSERT_TRUE(ParsePosition("999999999999999s", p));
    EXPECT_EQ(5000u, p.ToBytes(4294967295u, 5000));
    ASSERT_TRUE(ParsePosition("70000", p));
    EXPECT_EQ(65536u, p.ToBytes(1, 65536));
    EXPECT_EQ(70000u, p.ToBytes(0, UINT32_MAX)); // bytes need no rate
    ASSERT_TRUE(ParsePosition("3s", p));
    EXPECT_EQ(0u, p.ToBytes(0, UINT32_MAX));
}

struct Argv {
    explicit Argv(std::vector<std::string> a) : args(std::move(a))
    {
        for (std::string& s : args)
            ptrs.push_back(s.data());
    }
    int argc() const { return int(ptrs.size()); }
    char** argv() { return ptrs.data(); }
    std::vector<std::string> args;
    std::vector<char*> ptrs;
};

TEST(CliEdits, TakesEachOptionWithItsValue)
{
    struct Case {
        std::vector<std::string> args;
        OptionResult result;
        int consumed;
        std::function<bool(const Edits&)> check;
    } cases[] = {
        {{"--level", "500"}, OptionResult::Taken, 2, [](const Edits& e) { return e.level == 500; }},
        {{"--level=0"}, OptionResult::Taken, 1, [](const Edits& e) { return e.level == 0; }},
        {{"--level", "32768000"}, OptionResult::Taken, 2, [](const Edits& e) { return e.level == 32768000; }},
        {{"--level", "32768001"}, OptionResult::Bad, 2, nullptr},
        {{"--level", "-1"}, OptionResult::Bad, 2, nullptr},
        {{"--level", "1.5"}, OptionResult::Bad, 2, nullptr},
        {{"--level"}, OptionResult::Bad, 0, nullptr},
        {{"--fade-in", "10"}, OptionResult::Taken, 2, [](const Edits& e) { return e.fadeIn == 10 && !e.fadeOut; }},
        {{"--fade-out=3"}, OptionResult::Taken, 1, [](const Edits& e) { return e.fadeOut == 3 && !e.fadeIn; }},
        {{"--fade-in", "11"}, OptionResult::Bad, 2, nullptr},
        {{"--skip-in", "1.5s"}, OptionResult::Taken, 2, [](const Edits& e) { return e.skipIn && e.skipIn->seconds; }},
        {{"--skip-out", "4000"}, OptionResult::Taken, 2, [](const Edits& e) { return e.skipOut && e.skipOut->whole == 4000; }},
        {{"--skip-out", "x"}, OptionResult::Bad, 2, nullptr},
        {{"--normalize"}, OptionResult::Taken, 1, [](const Edits& e) { return e.normalize; }},
        {{"--normalize=1"}, OptionResult::NotAnEdit, 0, nullptr},
        {{"--loud", "1"}, OptionResult::NotAnEdit, 0, nullptr},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        Argv a(c.args);
        int i = 0;
        Edits e;
        std::string error;
        EXPECT_EQ(c.result, TakeEdit(a.argc(), a.argv(), i, e, &error));
        if (c.result == OptionResult::Taken) {
            EXPECT_EQ(c.consumed, i);
            EXPECT_TRUE(c.check(e));
            EXPECT_TRUE(e.Any());
        }
        if (c.result == OptionResult::Bad) {
            EXPECT_FALSE(error.empty());
        }
    }
}

// A decimal is any number strtod reads in full, finite and in range.
TEST(CliEdits, DecimalsInEveryFormStrtodTakes)
{
    const std::pair<const char*, double> taken[] = {
        {"1e-05", 0.00001}, {"0.00001", 0.00001}, {"1E-5", 0.00001}, {".5", 0.5}, {"5.", 5.0},
        {"+0.25", 0.25},    {"-16", -16.0},       {"-1.6e1", -16.0}, {"0x1p-4", 0.0625},
        {"100", 100.0},     {"000000000000000000000000.5", 0.5},
    };
    for (auto [text, want] : taken) {
        SCOPED_TRACE(text);
        double v = 1234;
        EXPECT_TRUE(ParseDecimal(text, -100, 100, v));
        EXPECT_DOUBLE_EQ(want, v);
    }
    for (const char* text : {"", "nan", "inf", "-inf", "1e-05x", "1,5", "0x", "1e999", "100.5", "e5", "--1"}) {
        SCOPED_TRACE(text);
        double v = 1234;
        EXPECT_FALSE(ParseDecimal(text, -100, 100, v));
        EXPECT_EQ(1234, v);
    }
    Edits e;
    std::string error;
    EXPECT_EQ(OptionResult::Taken, SetEdit("trim-margin", "1e-05", e, &error)) << error;
    EXPECT_DOUBLE_EQ(0.00001, e.trim.options.marginSeconds);
    EXPECT_EQ(OptionResult::Taken, SetEdit("normalize-lufs", "-2.3e1", e, &error)) << error;
    EXPECT_EQ(-23.0, *e.normalizeLufs);
}

// How fades are rendered, not an edit of the file: a save with only this
// option leaves the file alone.
TEST(CliEdits, SmoothFadesIsAFlagAndNoEdit)
{
    Argv a({"--smooth-fades", "--smooth-fades=1"});
    int i = 0;
    Edits e;
    std::string error;
    EXPECT_EQ(OptionResult::Taken, TakeEdit(a.argc(), a.argv(), i, e, &error));
    EXPECT_EQ(1, i);
    EXPECT_TRUE(e.smoothFades);
    EXPECT_FALSE(e.Any());
    EXPECT_EQ(OptionResult::NotAnEdit, TakeEdit(a.argc(), a.argv(), i, e, &error));
}

class CliApply : public ::testing::Test {
protected:
    void Make(const std::vector<int16_t>& samples)
    {
        WavBuilder::Pcm(2, 8000, 16, Samples16(samples)).Write(dir / "a.wav");
        ASSERT_TRUE(clip.SetFile((dir / "a.wav").string()));
    }
    static Position Pos(const char* text)
    {
        Position p;
        EXPECT_TRUE(ParsePosition(text, p));
        return p;
    }
    TempDir dir;
    CWaveFile clip;
    RecordingProgress progress;
};

TEST_F(CliApply, TrimsGoThroughTheSettersAndStopAtTheData)
{
    Make(std::vector<int16_t>(40000, 1)); // 80000 bytes, 32000 bytes a second
    struct Case {
        const char* in;
        const char* out;
        uint32_t skipIn, skipOut;
    } cases[] = {
        {"1001", nullptr, 1000, 0},
        {nullptr, "0.5s", 0, 16000},
        {"1s", "1s", 32000, 32000},
        {nullptr, "1003", 0, 1000},    // the end rounds up to the next frame
        {"100000", nullptr, 80000, 0}, // beyond the data: trimmed to nothing
        {"2s", "2s", 16000, 64000},    // the end trim pulls the start back to it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.in ? c.in : "-") + " " + (c.out ? c.out : "-"));
        clip.SetSkipIn(0);
        clip.SetSkipOutAt(clip.DataSize());
        Edits e;
        if (c.in)
            e.skipIn = Pos(c.in);
        if (c.out)
            e.skipOut = Pos(c.out);
        ASSERT_TRUE(ApplyEdits(clip, e, progress));
        EXPECT_EQ(c.skipIn, clip.SkipIn());
        EXPECT_EQ(c.skipOut, clip.SkipOut());
        EXPECT_LE(clip.SkipIn() + clip.SkipOut(), clip.DataSize());
    }
}

TEST_F(CliApply, SmoothFadesIsSetOnTheClipEitherWay)
{
    Make(std::vector<int16_t>(100, 1));
    for (bool smooth : {true, false, true}) {
        Edits e;
        e.smoothFades = smooth;
        e.fadeIn = 1;
        ASSERT_TRUE(ApplyEdits(clip, e, progress));
        EXPECT_EQ(smooth, clip.SmoothFades());
        EXPECT_EQ(1, clip.FeedIn());
    }
}

TEST_F(CliApply, NormalizeMeasuresTheTrimmedRegionAfterTheLevel)
{
    std::vector<int16_t> s(4000, 100);
    s[10] = 30000;  // inside the first 1000 bytes, trimmed away below
    s[3000] = -8192;
    Make(s);
    Edits e;
    e.skipIn = Pos("1000");
    e.level = 300;
    e.fadeIn = 2;
    e.normalize = true;
    ASSERT_TRUE(ApplyEdits(clip, e, progress));
    EXPECT_EQ(8192, clip.Peak());
    EXPECT_EQ(4000, clip.Level()); // 32768 * 1000 / 8192
    EXPECT_EQ(2, clip.FeedIn());
    EXPECT_EQ(1, progress.begins);
}

TEST_F(CliApply, NormalizeOfAVanishedFileFails)
{
    Make({1, 2, 3, 4});
    std::filesystem::remove(dir / "a.wav");
    Edits e;
    e.normalize = true;
    e.level = 700;
    EXPECT_FALSE(ApplyEdits(clip, e, progress));
    EXPECT_EQ(700, clip.Level());
}

TEST(CliProgress, CellsNeverDivideByZeroNorOverflow)
{
    const int w = CTermProgress::kWidth;
    struct Case {
        uint32_t pos, total;
        int cells;
    } cases[] = {
        {0, 0, 0}, {5, 0, 0}, {0, 100, 0}, {50, 100, w / 2}, {100, 100, w},
        {UINT32_MAX, UINT32_MAX, w}, {UINT32_MAX, 1, w},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.cells, CTermProgress::Cells(c.pos, c.total)) << c.pos << "/" << c.total;
}

TEST(CliMain, UsageErrorsAndHelp)
{
    struct Case {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"kadrune-cli"}, kExitUsage},
        {{"kadrune-cli", "frobnicate"}, kExitUsage},
        {{"kadrune-cli", "--help"}, kExitOk},
        {{"kadrune-cli", "help", "join"}, kExitOk},
        {{"kadrune-cli", "help", "nothing"}, kExitUsage},
        {{"kadrune-cli", "info"}, kExitUsage},
        {{"kadrune-cli", "info", "--level", "5", "a.wav"}, kExitUsage},
        {{"kadrune-cli", "peak", "/nonexistent/a.wav", "/nonexistent/b.wav"}, kExitFailed},
        {{"kadrune-cli", "export", "a.wav"}, kExitUsage},
        {{"kadrune-cli", "export", "a.wav", "b.wav", "c.wav"}, kExitUsage},
        {{"kadrune-cli", "join", "out.wav"}, kExitUsage},
        {{"kadrune-cli", "save", "a.wav", "--fade-in", "99"}, kExitUsage},
        {{"kadrune-cli", "save", "a.wav", "--bogus"}, kExitUsage},
        {{"kadrune-cli", "play"}, kExitUsage},
        {{"kadrune-cli", "info", "--help"}, kExitOk},
        {{"kadrune-cli", "peak", "--help"}, kExitOk},
        {{"kadrune-cli", "save", "x.wav", "-h"}, kExitOk},
        {{"kadrune-cli", "export", "--help"}, kExitOk},
        {{"kadrune-cli", "join", "--help"}, kExitOk},
        {{"kadrune-cli", "play", "--help"}, kExitOk},
        {{"kadrune-cli", "info", "/nonexistent/a.wav"}, kExitFailed},
        {{"kadrune-cli", "info", "--", "--level"}, kExitFailed}, // a file named like an option
    };
    for (Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args)
            line += a + " ";
        SCOPED_TRACE(line);
        Argv a(c.args);
        EXPECT_EQ(c.status, Main(a.argc(), a.argv()));
    }
}

} // namespace
