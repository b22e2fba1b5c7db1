// SPDX-License-Identifier: MIT
// Session files: the identity of a file, the text round trip, what a reader
// refuses, and the atomic write.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <utime.h>

#include <nlohmann/json.hpp>

#include "JobTestSupport.h"
#include "jobs/Session.h"
#include "jobs/Sha256.h"

namespace kadrune::test {
namespace {

using namespace kadrune::session;

std::string Sha(const std::string& text)
{
    CSha256 s;
    s.Add(text.data(), text.size());
    return s.FinishHex();
}

// The published FIPS 180-2 examples.
TEST(Sha256, KnownDigests)
{
    EXPECT_EQ(Sha(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // These 56 bytes leave no room in a 64-byte block for the end mark and the 8-byte length, so
    // the padding needs a second block.
    EXPECT_EQ(Sha("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    CSha256 million;
    const std::string a(1000, 'a');
    // Each round adds the 1000 letters as 7 and 993 bytes, so pieces start and end inside the
    // 64-byte blocks and the hash must carry leftovers from one Add to the next. The total is 1000
    // * 1000 bytes.
    for (int i = 0; i < 1000; ++i)
        million.Add(a.data(), 7), million.Add(a.data() + 7, a.size() - 7);
    EXPECT_EQ(million.FinishHex(), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// The documented layout: each part as its length (8 bytes, little-endian) and its bytes.
std::string ReferenceHash(const Bytes& fmt, const Bytes& file)
{
    CSha256 s;
    // The length in front keeps the borders between parts: without it, a byte moved from the end
    // of one part to the start of the next would give the same hash.
    auto part = [&](const uint8_t* p, size_t n) {
        uint8_t len[8];
        for (int i = 0; i < 8; ++i)
            len[i] = uint8_t(uint64_t(n) >> (8 * i));
        s.Add(len, 8);
        s.Add(p, n);
    };
    // Head and tail are up to 64 KiB each. They overlap in files shorter than 128 KiB, and up to
    // 64 KiB both are the whole file. A file of 300044 bytes gives bytes 0 to 65535 and 234508 to
    // 300043.
    const size_t end = std::min<size_t>(file.size(), 65536);
    part(fmt.data(), fmt.size());
    part(file.data(), end);
    part(file.data() + file.size() - end, end);
    return s.FinishHex();
}

int64_t MtimeNs(const std::filesystem::path& p)
{
    struct stat st;
    // EXPECT and not ASSERT, because a fatal assertion can be used only in a function that returns
    // void.
    EXPECT_EQ(stat(p.c_str(), &st), 0);
    return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

TEST(SessionIdentity, SizeTimeAndHashOfFormatAndEnds)
{
    TempDir dir;
    // With the 44-byte header the files come to 144, 65536 and 300044 bytes: shorter than a hashed
    // end, exactly as long, and long enough that head and tail lie apart.
    struct Case {
        size_t dataBytes;
    } cases[] = {{100}, {65536 - 44}, {300000}};
    for (const Case& c : cases) {
        const auto path = dir / ("f" + std::to_string(c.dataBytes) + ".wav");
        WavBuilder::Pcm(2, 44100, 16, Pattern(c.dataBytes, 7)).Write(path);
        const Bytes file = ReadAll(path);
        // A plain file: "fmt " payload at bytes 20..36.
        const Bytes fmt(file.begin() + 20, file.begin() + 36);
        FileIdentity id;
        std::string error;
        ASSERT_TRUE(ComputeIdentity(path.string(), id, &error)) << error;
        EXPECT_EQ(id.size, file.size());
        EXPECT_EQ(id.mtimeNs, MtimeNs(path));
        EXPECT_EQ(id.sha256, ReferenceHash(fmt, file)) << c.dataBytes;
    }
    // A file that is not RIFF has an empty format record.
    const auto text = dir / "notes.txt";
    WriteAll(text, Bytes{'h', 'i'});
    FileIdentity id;
    ASSERT_TRUE(ComputeIdentity(text.string(), id, nullptr));
    // The missing format record still counts as a part: its length goes in as eight zero bytes.
    // The two letters are then hashed twice, as head and as tail.
    EXPECT_EQ(id.sha256, ReferenceHash({}, Bytes{'h', 'i'}));
    std::string error;
    EXPECT_FALSE(ComputeIdentity((dir / "missing.wav").string(), id, &error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

// The format record is what the chunk walk finds, as far as the file holds
// it: a file cut inside its "fmt " chunk still has an identity.
TEST(SessionIdentity, TheFormatRecordOfOddAndCutFiles)
{
    TempDir dir;
    const Bytes fmt = {1, 0, 1, 0, 0x40, 0x1f, 0, 0, 0x80, 0x3e, 0, 0, 2, 0, 16, 0};
    auto le = [](uint32_t v) { return Bytes{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; };
    auto cat = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    const Bytes riff = {'R', 'I', 'F', 'F'}, wave = {'W', 'A', 'V', 'E'}, fmtId = {'f', 'm', 't', ' '};
    const Bytes data = cat({{'d', 'a', 't', 'a'}, le(4), {1, 2, 3, 4}});
    // RIFF pads a chunk of odd length to an even one, so the JUNK chunk of 3 bytes is followed by
    // a 0 that its size does not count, and it takes 8 + 4 = 12 bytes of the RIFF size. In the cut
    // file the chunk header promises 16 bytes but 6 follow. In the last case the walk ends at
    // "data" and does not reach the format behind it.
    struct Case {
        const char* what;
        Bytes file;
        Bytes record; // the part the hash takes from the "fmt " chunk
    } cases[] = {
        {"cut inside fmt", cat({riff, le(36), wave, fmtId, le(16), Bytes(fmt.begin(), fmt.begin() + 6)}),
         Bytes(fmt.begin(), fmt.begin() + 6)},
        {"an odd chunk before fmt",
         cat({riff, le(4 + 12 + 24 + 12), wave, {'J', 'U', 'N', 'K'}, le(3), {9, 9, 9, 0}, fmtId, le(16), fmt, data}),
         fmt},
        {"fmt after data is not the record", cat({riff, le(4 + 12 + 24), wave, data, fmtId, le(16), fmt}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = dir / "odd.wav";
        WriteAll(path, c.file);
        FileIdentity id;
        const Result r = ComputeIdentity(path.string(), id);
        ASSERT_TRUE(r) << r.Reason();
        EXPECT_EQ(id.size, c.file.size());
        // The record's own length goes into the hash, so the cut file counts 6 bytes and not the
        // 16 its header names.
        EXPECT_EQ(id.sha256, ReferenceHash(c.record, c.file));
    }
}

TEST(SessionIdentity, ChangesAreNamed)
{
    TempDir dir;
    const auto path = dir / "a.wav";
    WavBuilder::Pcm(1, 8000, 16, Pattern(200000, 3)).Write(path);
    // Aged before the identity is listed, so that the later writes give a different time.
    Age(path);
    FileIdentity listed;
    ASSERT_TRUE(ComputeIdentity(path.string(), listed, nullptr));
    FileIdentity same;
    ASSERT_TRUE(ComputeIdentity(path.string(), same, nullptr));
    EXPECT_EQ(IdentityChange(listed, same), "");

    // Same size, one byte of the last 64 KiB changed, time put back.
    Bytes bytes = ReadAll(path);
    struct timespec t = MTime(path);
    // The file has 200044 bytes, so this one lies in the hashed tail, which starts at 134508. Only
    // the ends are hashed: a changed byte between 65536 and 134507 would leave the hash as it was.
    bytes[bytes.size() - 10] ^= 0xFF;
    WriteAll(path, bytes);
    // Access time and modification time, in that order. With size and time equal, the hash alone
    // can tell the files apart.
    struct timespec times[2] = {t, t};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    FileIdentity now;
    ASSERT_TRUE(ComputeIdentity(path.string(), now, nullptr));
    EXPECT_EQ(IdentityChange(listed, now), "content differs");

    // The bytes back, a new time only.
    bytes[bytes.size() - 10] ^= 0xFF;
    // The second XOR with 0xFF restores the byte, so size and hash agree again and only the time
    // is left to name.
    WriteAll(path, bytes);
    ASSERT_TRUE(ComputeIdentity(path.string(), now, nullptr));
    EXPECT_EQ(IdentityChange(listed, now), "modified at another time");

    // The write changes the time and the content as well, so this shows that a size difference is
    // named before them.
    bytes.push_back(0);
    WriteAll(path, bytes);
    ASSERT_TRUE(ComputeIdentity(path.string(), now, nullptr));
    EXPECT_EQ(IdentityChange(listed, now),
              "size " + std::to_string(bytes.size() - 1) + " -> " + std::to_string(bytes.size()) + " bytes");
}

// Gives each n its own values, so mixed-up entries or fields show. Keep n from 0 to 5: the digest
// repeats the letter 'a' + n, which is a hex digit only up to 'f'.
Entry MakeEntry(const std::string& path, int n)
{
    Entry e;
    e.path = path;
    // The time has 19 digits, more than a double holds exactly, so a round trip through a
    // floating-point number would show.
    e.identity = {uint64_t(1000 + n), 1700000000123456789 + n, std::string(64, char('a' + n))};
    // The remainder by 11 keeps both fades within 0 to 10, since the reader refuses 11. Entry 3
    // gets level 503, fades of 3 and 6, skips of 1323 and 21, and the last flag on.
    e.edits = {int32_t(500 + n), n % 11, (n + 3) % 11, uint64_t(n) * 441, uint64_t(n) * 7, n % 2 == 1};
    // Every other entry with a delivery format, each field in turn.
    if (n % 2 == 1)
        e.edits.target = {n == 1 ? 44100u : 0u, n == 3 ? TargetCoding::Float32 : TargetCoding::Int16,
                          uint16_t(n == 1 ? 1 : 0), n == 3 ? DitherMode::Shaped : DitherMode::None};
    return e;
}

TEST(SessionFile, RoundTripKeepsEveryFieldAndStoresPathsBelowRelative)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "proj" / "takes");
    const std::string sessionPath = (dir / "proj" / "s.kadrune").string();
    Session s;
    s.files.push_back(MakeEntry((dir / "proj" / "a.wav").string(), 0));
    s.files.push_back(MakeEntry((dir / "proj" / "takes" / "b c.wav").string(), 1));
    s.files.push_back(MakeEntry((dir / "elsewhere.wav").string(), 2));
    // The ".." leads back out of takes, so the file has to be stored as one directly in proj. Its
    // name holds a UTF-8 character outside ASCII, which must come through unchanged.
    s.files.push_back(MakeEntry((dir / "proj" / "takes" / ".." / "d\xe2\x80\x94.wav").string(), 3));
    std::string error;
    ASSERT_TRUE(WriteSession(sessionPath, s, &error)) << error;
    EXPECT_EQ(Names(dir / "proj"), (std::set<std::string>{"s.kadrune", "takes"}));

    std::ifstream in(sessionPath);
    // Parsed with the JSON library and not with ReadSession, so a mistake shared by writer and
    // reader cannot hide.
    const auto doc = nlohmann::json::parse(in);
    EXPECT_EQ(doc["format"], "kadrune-session");
    EXPECT_EQ(doc["version"], 2);
    ASSERT_EQ(doc["files"].size(), 4u);
    EXPECT_EQ(doc["files"][1]["edits"]["rate"], 44100);
    EXPECT_EQ(doc["files"][1]["edits"]["bits"], "16");
    EXPECT_EQ(doc["files"][1]["edits"]["channels"], 1);
    EXPECT_EQ(doc["files"][1]["edits"]["dither"], "none");
    EXPECT_EQ(doc["files"][3]["edits"]["bits"], "32f");
    EXPECT_EQ(doc["files"][3]["edits"]["dither"], "shaped");
    // No conversion, no members of it.
    EXPECT_FALSE(doc["files"][0]["edits"].contains("rate"));
    EXPECT_FALSE(doc["files"][0]["edits"].contains("bits"));
    EXPECT_FALSE(doc["files"][0]["edits"].contains("dither"));
    EXPECT_EQ(doc["files"][0]["path"], "a.wav");
    EXPECT_EQ(doc["files"][1]["path"], "takes/b c.wav");
    EXPECT_EQ(doc["files"][2]["path"], (dir / "elsewhere.wav").string());
    EXPECT_EQ(doc["files"][3]["path"], "d\xe2\x80\x94.wav");
    EXPECT_EQ(doc["files"][1]["edits"]["skip_in"], 441);
    EXPECT_EQ(doc["files"][1]["edits"]["fade_in"], 1);
    EXPECT_EQ(doc["files"][1]["identity"]["mtime_ns"], 1700000000123456790);

    Session back;
    ASSERT_TRUE(ReadSession(sessionPath, back, &error)) << error;
    ASSERT_EQ(back.files.size(), 4u);
    // Relative paths come back joined to the session's folder. Entry 3 comes back without its
    // "takes/..", so its path is not the text that was passed in.
    const char* paths[] = {"proj/a.wav", "proj/takes/b c.wav", "elsewhere.wav", "proj/d\xe2\x80\x94.wav"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(back.files[i].path, (dir / paths[i]).string());
        EXPECT_EQ(back.files[i].identity, s.files[i].identity);
        EXPECT_EQ(back.files[i].edits, s.files[i].edits);
    }
    EXPECT_EQ(back.files[1].stored, "takes/b c.wav");

    // Moved together with its files, the session still finds them.
    std::filesystem::rename(dir / "proj", dir / "moved");
    ASSERT_TRUE(ReadSession((dir / "moved" / "s.kadrune").string(), back, &error)) << error;
    // `back` still held the entries of the first read, so this also shows that reading replaces
    // them.
    EXPECT_EQ(back.files[1].path, (dir / "moved" / "takes" / "b c.wav").string());
}

TEST(SessionFile, ReaderRefusesWhatItCannotTrust)
{
    // A valid identity, so that a case using it is refused for its own fault and not for this
    // part.
    const std::string id = R"("identity": {"size": 10, "mtime_ns": 5, "sha256": ")" + std::string(64, '0') + "\"}";
    // The version is 1 here, yet the delivery format members are still checked and refused when
    // their values are wrong.
    auto one = [&](const std::string& entry) {
        return R"({"format": "kadrune-session", "version": 1, "files": [)" + entry + "]}";
    };
    // `error` is only a part of the expected message. The kind of a value matters as well as its
    // range: the bit depth is a string such as "16", and the number 16 is refused.
    struct Case {
        std::string text;
        const char* error; // nullptr: accepted
    } cases[] = {
        {"", "not a JSON object"},
        {"[1]", "not a JSON object"},
        {R"({"format": "other", "version": 1, "files": []})", "no \"format\""},
        {R"({"format": "kadrune-session", "files": []})", "no \"version\""},
        {R"({"format": "kadrune-session", "version": 3, "files": []})", "newer than this Kadrune reads (2)"},
        // The delivery format of version 2.
        {one(R"({"path": "a.wav", )" + id + R"(, "edits": {"rate": 0}})"), "\"rate\" is not"},
        {one(R"({"path": "a.wav", )" + id + R"(, "edits": {"rate": 768001}})"), "\"rate\" is not"},
        {one(R"({"path": "a.wav", )" + id + R"(, "edits": {"channels": 33}})"), "\"channels\" is not"},
        {one(R"({"path": "a.wav", )" + id + R"(, "edits": {"bits": "20"}})"), "\"bits\" is not"},
        {one(R"({"path": "a.wav", )" + id + R"(, "edits": {"bits": 16}})"), "\"bits\" is not"},
        {one(R"({"path": "a.wav", )" + id + R"(, "edits": {"dither": "loud"}})"), "\"dither\" is not"},
        {R"({"format": "kadrune-session", "version": 1})", "no \"files\" array"},
        {one(R"({"path": "a.wav"})"), "file 1: no \"identity\""},
        {one("{" + id + "}"), "file 1: no \"path\""},
        {one(R"({"path": "a.wav", "identity": {"size": 10, "mtime_ns": 5, "sha256": "AB"}})"), "\"sha256\""},
        {one(R"({"path": "a.wav", "identity": {"size": -1, "mtime_ns": 5, "sha256": "0"}})"), "\"size\""},
        {one(R"({"path": "a.wav", )" + id + R"(, "edits": {"level": 32768001}})"), "\"level\" is not"},
        {one(R"({"path": "a.wav", )" + id + R"(, "edits": {"fade_in": 11}})"), "\"fade_in\" is not"},
        {one(R"({"path": "a.wav", )" + id + R"(, "edits": {"fade_out": 1.5}})"), "\"fade_out\" is not"},
        {one(R"({"path": "a.wav", )" + id + R"(, "edits": {"skip_in": -1}})"), "\"skip_in\" is not"},
        {one(R"({"path": "a.wav", )" + id + R"(, "edits": {"smooth_fades": "yes"}})"), "\"smooth_fades\""},
        // Members this build does not know are ignored; missing edits are none.
        {one(R"({"path": "a.wav", )" + id + R"(, "color": "red"})"), nullptr},
        {R"({"format": "kadrune-session", "version": 1, "files": [], "made_by": "a script"})", nullptr},
    };
    for (const Case& c : cases) {
        Session s;
        std::string error;
        const bool ok = ParseSession(c.text, "/base", s, &error);
        if (!c.error) {
            EXPECT_TRUE(ok) << c.text << ": " << error;
            continue;
        }
        EXPECT_FALSE(ok) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave " << error;
    }
    Session s;
    ASSERT_TRUE(ParseSession(one(R"({"path": "x/a.wav", )" + id + "}"), "/base", s, nullptr));
    EXPECT_EQ(s.files[0].path, "/base/x/a.wav");
    EXPECT_EQ(s.files[0].edits, FileEdits{});
    // A version 1 file (no delivery format) and a version 2 one are read.
    ASSERT_TRUE(ParseSession(one(R"({"path": "a.wav", )" + id + R"(, "edits": {"level": 700}})"), "/b", s, nullptr));
    EXPECT_EQ(s.files[0].edits.level, 700);
    EXPECT_FALSE(s.files[0].edits.target.Any());
    std::string two = one(R"({"path": "a.wav", )" + id +
                          R"(, "edits": {"rate": 48000, "bits": "24", "channels": 2, "dither": "shaped"}})");
    // 12 is the length of the text being replaced, quotes included, so the two have to change
    // together.
    two.replace(two.find("\"version\": 1"), 12, "\"version\": 2");
    ASSERT_TRUE(ParseSession(two, "/b", s, nullptr));
    const TargetFormat want{48000, TargetCoding::Int24, 2, DitherMode::Shaped};
    EXPECT_EQ(s.files[0].edits.target, want);
}

TEST(SessionFile, WriteReplacesWholeOrNotAtAll)
{
    TempDir dir;
    const std::string path = (dir / "s.kadrune").string();
    // The old content is not a session, so reading one back proves that the whole file was
    // replaced.
    WriteAll(path, Bytes{'o', 'l', 'd'});
    // A file put in place of this one would have permissions of its own, so the old 0640 has to be
    // carried over.
    chmod(path.c_str(), 0640);
    Session s;
    s.files.push_back(MakeEntry((dir / "a.wav").string(), 1));
    ASSERT_TRUE(WriteSession(path, s, nullptr));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"s.kadrune"});
    Session back;
    ASSERT_TRUE(ReadSession(path, back, nullptr));
    EXPECT_EQ(back.files.size(), 1u);

    std::string error;
    EXPECT_FALSE(WriteSession((dir / "no" / "s.kadrune").string(), s, &error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    // A missing folder is an error, and the writer does not create it.
    EXPECT_FALSE(std::filesystem::exists(dir / "no"));
}

} // namespace
} // namespace kadrune::test
