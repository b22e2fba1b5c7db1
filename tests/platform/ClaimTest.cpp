// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileLock.h"

namespace kadrune::test {
namespace {

// Mount table lines as the kernel writes them (proc(5)).
TEST(LockTrust, FromTheMountTable)
{
    const char* table =
        "22 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
        "40 22 0:45 / /mnt/a rw,nosuid,nodev,relatime shared:20 - fuse.bindfs /srv rw,user_id=0,group_id=0\n"
        "41 22 0:46 / /mnt/b rw,relatime - fuse /dev/fuse rw\n"
        "42 22 0:47 / /nfs/plain rw,relatime - nfs4 srv:/x rw,vers=4.2,local_lock=none,addr=10.0.0.1\n"
        "43 22 0:48 / /nfs/nolock rw,relatime - nfs srv:/y rw,vers=3,nolock,addr=10.0.0.1\n"
        "44 22 0:49 / /nfs/local rw,relatime - nfs srv:/z rw,vers=3,local_lock=flock,addr=10.0.0.1\n"
        "45 22 0:50 / /nfs/lockd rw,relatime - nfs srv:/w rw,vers=3,lock,addr=10.0.0.1\n"
        "46 22 8:1 / /data rw master:3 - xfs /dev/sda1 rw\n";
    struct Case {
        unsigned major, minor;
        bool excludes;
        const char* reasonHas;
    };
    const Case cases[] = {
        {254, 0, true, ""},       {0, 45, false, "fuse.bindfs"},   {0, 46, false, "fuse"},
        {0, 47, true, ""},        {0, 48, false, "nolock"},        {0, 49, false, "local_lock=flock"},
        {0, 50, true, ""},        {8, 1, true, ""},                {9, 9, true, ""},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(LocksExcludeOthersIn(table, c.major, c.minor, &why), c.excludes) << c.major << ":" << c.minor;
        EXPECT_NE(why.find(c.reasonHas), std::string::npos) << why;
    }
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Claim, ExclusiveReleasedAndTakenOverFromTheDead)
{
    char dir[] = "/tmp/kadrune-claim-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string file = std::string(dir) + "/a.wav";
    const std::string name = CClaim::NameFor(file);
    {
        CClaim first, second;
        ASSERT_TRUE(first.Take(file));
        EXPECT_TRUE(first.Held());
        EXPECT_NE(ReadAll(name).find("pid " + std::to_string(getpid()) + "\n"), std::string::npos);
        // This process is alive: its claim holds against a second taker.
        const LockResult again = second.Take(file);
        EXPECT_EQ(again.outcome, LockOutcome::Busy);
        EXPECT_NE(again.reason.find("claimed by another job"), std::string::npos) << again.reason;
    }
    struct stat st;
    EXPECT_NE(lstat(name.c_str(), &st), 0) << "released with its holder";
    // A dead job's claim (a pid no process has, this host and boot) is
    // taken over; another host's is not.
    const std::string self = CClaim::Holder();
    auto with = [&](const std::string& key, const std::string& value) {
        std::string text = "kadrune-claim 1\n" + self;
        const size_t at = text.find("\n" + key + " ") + key.size() + 2;
        text.replace(at, text.find('\n', at) - at, value);
        return text;
    };
    struct Case {
        std::string text;
        bool takenOver;
    };
    const Case cases[] = {
        {with("pid", "999999999"), true},
        {with("start", "1"), true},     // that pid is a later process
        {with("boot", "another-boot"), true},
        {with("host", "elsewhere.example"), false},
        {"kadrune-claim 1\n" + self, false}, // this live process
    };
    for (const Case& c : cases) {
        { std::ofstream(name) << c.text; }
        CClaim claim;
        EXPECT_EQ(bool(claim.Take(file)), c.takenOver) << c.text;
        if (!c.takenOver)
            EXPECT_EQ(ReadAll(name), c.text) << "a live claim is left as it was";
        claim.Release();
        unlink(name.c_str());
    }
    rmdir(dir);
}

} // namespace
} // namespace kadrune::test
