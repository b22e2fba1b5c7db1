// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <unistd.h>

#include "cli/Json.h"

namespace {

using kadrune::cli::Base64;
using kadrune::cli::CJsonRecord;
using kadrune::cli::IsUtf8;
using kadrune::cli::Utf8Lossy;

TEST(CliJson, InvalidUtf8BecomesReplacementCharacters)
{
    struct Case {
        std::string in, out;
        bool valid;
    } cases[] = {
        {"", "", true},
        {"a.wav", "a.wav", true},
        {"名前.wav", "名前.wav", true},
        {"\xf0\x9f\x8e\xb5", "\xf0\x9f\x8e\xb5", true},        // U+1F3B5, four bytes
        {"\xff" "a\xc3", "\xef\xbf\xbd" "a\xef\xbf\xbd", false}, // stray and cut-off bytes
        {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd", false},          // overlong '/'
        {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd", false}, // a surrogate
        {"\xf4\x90\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd", false}, // past U+10FFFF
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.valid, IsUtf8(c.in)) << c.in;
        EXPECT_EQ(c.out, Utf8Lossy(c.in)) << c.in;
        EXPECT_TRUE(IsUtf8(Utf8Lossy(c.in))) << c.in;
    }
}

TEST(CliJson, Base64OfEveryPaddingLength)
{
    // RFC 4648, section 10.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
        {std::string("\xff\x00\xfe", 3), "/wD+"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(out, Base64(in)) << in;
}

TEST(CliJson, RecordKeysComeFirstAndFailuresSplitTheirReason)
{
    char cwd[4096];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
    const std::string here = std::string(cwd) == "/" ? "" : cwd;

    CJsonRecord ok("a\tb\n.wav");
    ok.Fields()["level"] = 500;
    EXPECT_EQ("{\"type\":\"file\",\"file\":\"a\\tb\\n.wav\",\"path\":\"" + here + "/a\\tb\\n.wav\",\"ok\":true,\"level\":500}\n",
              ok.Line());

    CJsonRecord failed("x.wav");
    failed.Fields()["level"] = 1;
    failed.Fail("text\nfirst\nsecond");
    EXPECT_EQ("{\"type\":\"file\",\"file\":\"x.wav\",\"path\":\"" + here +
                  "/x.wav\",\"ok\":false,\"error\":\"text\",\"reason\":\"first: second\",\"level\":1}\n",
              failed.Line());

    // Not UTF-8: shown with U+FFFD, kept exactly in base64.
    CJsonRecord odd("/\xff");
    odd.Name("output", "/o\xfe");
    EXPECT_EQ("{\"type\":\"file\",\"file\":\"/\xef\xbf\xbd\",\"path\":\"/\xef\xbf\xbd\",\"file_base64\":\"L/8=\","
              "\"path_base64\":\"L/8=\",\"ok\":true,\"output\":\"/o\xef\xbf\xbd\",\"output_base64\":\"L2/+\"}\n",
              odd.Line());

    // A record of another kind says so first.
    CJsonRecord trim("t.wav");
    trim.Type("trim").Fields()["silent"] = true;
    EXPECT_EQ("{\"type\":\"trim\",\"file\":\"t.wav\",\"path\":\"" + here + "/t.wav\",\"ok\":true,\"silent\":true}\n",
              trim.Line());
}

} // namespace
