// SPDX-License-Identifier: MIT
// Metadata chunks through save, export and join: kept byte for byte, moved
// with the start trim, dropped in cut parts; checked with a chunk walker
// written here from the RIFF layout.
#include <gtest/gtest.h>

#include <cstring>

#include "JobTestSupport.h"
#include "jobs/Jobs.h"
#include "jobs/Messages.h"

using namespace kadrune;
using namespace kadrune::test;
namespace fs = std::filesystem;

namespace {

uint32_t Le32(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

void Put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

struct Walked {
    std::string id;
    Bytes body; // without pad
    bool afterData;
};

// Every chunk of the WAVE form; also checks that the pads add up to the
// RIFF size.
std::vector<Walked> Walk(const Bytes& f)
{
    std::vector<Walked> out;
    EXPECT_EQ(f.size(), size_t(Le32(f, 4)) + 8);
    bool after = false;
    for (size_t at = 12; at + 8 <= f.size();) {
        const uint32_t size = Le32(f, at + 4);
        std::string id(f.begin() + at, f.begin() + at + 4);
        out.push_back({id, Bytes(f.begin() + at + 8, f.begin() + at + 8 + size), after});
        if (id == "data")
            after = true;
        at += 8 + size + (size & 1);
    }
    return out;
}

Bytes Text(const std::string& s, size_t n = 0)
{
    Bytes b(s.begin(), s.end());
    b.resize(std::max(n, b.size() + 1), 0);
    return b;
}

// bext: 256 description, 32 originator, 32 reference, 10 date, 8 time,
// 64-bit time reference, version; 602 bytes.
Bytes Bext(uint64_t timeRef)
{
    Bytes b = Text("a description", 256);
    Bytes rest = Text("orig", 32 + 32 + 10 + 8);
    b.insert(b.end(), rest.begin(), rest.end());
    Put32(b, uint32_t(timeRef));
    Put32(b, uint32_t(timeRef >> 32));
    b.resize(602, 0);
    return b;
}

Bytes Cue(const std::vector<std::pair<uint32_t, uint32_t>>& points) // id, frame
{
    Bytes b;
    Put32(b, uint32_t(points.size()));
    for (auto [id, frame] : points) {
        Put32(b, id);
        Put32(b, frame);
        b.insert(b.end(), {'d', 'a', 't', 'a'});
        Put32(b, 0);
        Put32(b, 0);
        Put32(b, frame);
    }
    return b;
}

Bytes Adtl(const std::vector<std::pair<uint32_t, std::string>>& labels)
{
    Bytes b{'a', 'd', 't', 'l'};
    for (const auto& [id, text] : labels) {
        b.insert(b.end(), {'l', 'a', 'b', 'l'});
        Put32(b, uint32_t(4 + text.size() + 1));
        Put32(b, id);
        b.insert(b.end(), text.begin(), text.end());
        b.push_back(0);
        if ((text.size() + 1) & 1)
            b.push_back(0);
    }
    return b;
}

Bytes Smpl(const std::vector<std::pair<uint32_t, uint32_t>>& loops)
{
    Bytes b(28, 0);
    Put32(b, uint32_t(loops.size()));
    Put32(b, 0);
    for (auto [start, end] : loops) {
        Put32(b, 1);
        Put32(b, 0);
        Put32(b, start);
        Put32(b, end);
        Put32(b, 0);
        Put32(b, 0);
    }
    return b;
}

Bytes Info()
{
    Bytes b{'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 5, 0, 0, 0, 't', 'i', 't', 'l', 0, 0};
    return b;
}

constexpr size_t kFrames = 1000; // mono 16-bit

struct Placed {
    std::string id;
    Bytes body;
    bool afterData;
};

void Build(const fs::path& path, const Bytes& data, const std::vector<Placed>& chunks)
{
    WavBuilder b;
    b.Fmt(1, 1, 8000, 16000, 2, 16);
    for (const Placed& c : chunks)
        if (!c.afterData)
            b.Chunk(c.id, c.body);
    b.Data(data);
    for (const Placed& c : chunks)
        if (c.afterData)
            b.Chunk(c.id, c.body);
    b.Write(path);
}

class Metadata : public ::testing::Test {
protected:
    TempDir dir;
    RecordingProgress progress;
    Bytes data = Pattern(kFrames * 2, 3);
};

// The chunks a job writes besides fmt, fact and data.
std::vector<Walked> Kept(const fs::path& path)
{
    std::vector<Walked> out;
    for (Walked& w : Walk(ReadAll(path)))
        if (w.id != "fmt " && w.id != "data" && w.id != "fact")
            out.push_back(std::move(w));
    return out;
}

} // namespace

TEST_F(Metadata, EveryChunkIsKeptByteForByteInItsPlace)
{
    const std::vector<Placed> chunks = {
        {"bext", Bext(48000), false},
        {"LIST", Info(), false},
        {"iXML", Text("<BWFXML />"), false}, // 11 bytes
        {"zzz1", Bytes{1, 2, 3, 4, 5}, false},
        {"axml", Text("<x/>"), true},
        {"_PMX", Text("<xmp/>a"), true},
        {"id3 ", Bytes{'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0, 0}, true},
        {"inst", Bytes{60, 0, 0, 0, 127, 0, 127}, true},
        {"zzz2", Bytes{9}, true},
    };
    enum Job { Save, Export, Join };
    for (Job job : {Save, Export, Join}) {
        SCOPED_TRACE(job);
        fs::path src = dir / ("src" + std::to_string(job) + ".wav");
        fs::path out = dir / ("out" + std::to_string(job) + ".wav");
        Build(src, data, chunks);
        CWaveFile clip;
        Load(clip, src);
        Result r;
        if (job == Save) {
            clip.SetLevel(900);
            r = RunSave(clip, progress);
            out = src;
        } else if (job == Export) {
            r = RunExport(clip, 0, clip.DataSize(), out.string(), progress);
        } else {
            r = RunJoin({&clip}, out.string(), progress);
        }
        ASSERT_TRUE(r.Ok()) << r.Reason();
        std::vector<Walked> kept = Kept(out);
        // A join adds its seam marker after the data.
        const size_t expected = chunks.size() + (job == Join ? 2 : 0);
        ASSERT_EQ(expected, kept.size());
        for (size_t i = 0; i < chunks.size(); ++i) {
            SCOPED_TRACE(chunks[i].id);
            EXPECT_EQ(chunks[i].id, kept[i].id);
            EXPECT_EQ(chunks[i].afterData, kept[i].afterData);
            EXPECT_TRUE(chunks[i].body == kept[i].body);
        }
    }
}

TEST_F(Metadata, MarkersFollowTheStartTrimAndDieInTheCutParts)
{
    // Region: frames [200, 800).
    Build(dir / "m.wav", data,
          {{"bext", Bext(1000), false},
           {"PEAK", Bytes(24, 7), false},
           {"cue ", Cue({{1, 0}, {2, 100}, {3, 500}, {4, 900}}), true},
           {"LIST", Adtl({{1, "zero"}, {2, "hundred"}, {3, "five"}, {4, "nine"}}), true},
           {"smpl", Smpl({{300, 400}, {50, 150}, {700, 850}}), true},
           {"levl", Bytes(3, 1), true},
           {"MD5 ", Bytes(16, 2), true}});
    struct Case {
        const char* name;
        bool save;
    } cases[] = {{"Save", true}, {"Export", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path src = dir / (std::string(c.name) + ".wav");
        fs::copy_file(dir / "m.wav", src);
        fs::path out = c.save ? src : dir / (std::string(c.name) + "-out.wav");
        CWaveFile clip;
        Load(clip, src);
        Result r;
        if (c.save) {
            clip.SetSkipIn(400);
            clip.SetSkipOutAt(1600);
            r = RunSave(clip, progress);
        } else {
            r = RunExport(clip, 400, 1600, out.string(), progress);
        }
        ASSERT_TRUE(r.Ok()) << r.Reason();
        std::vector<Walked> kept = Kept(out);
        ASSERT_EQ(4u, kept.size());
        EXPECT_EQ("bext", kept[0].id);
        EXPECT_EQ(1200u, Le32(kept[0].body, 338));
        EXPECT_EQ(0u, Le32(kept[0].body, 342));
        EXPECT_EQ("cue ", kept[1].id);
        EXPECT_TRUE(Cue({{3, 300}}) == kept[1].body);
        EXPECT_EQ("LIST", kept[2].id);
        EXPECT_TRUE(Adtl({{3, "five"}}) == kept[2].body);
        EXPECT_EQ("smpl", kept[3].id);
        EXPECT_TRUE(Smpl({{100, 200}}) == kept[3].body);
    }
}

TEST_F(Metadata, JoinMarksEachClipsStartAndMovesLaterMarkers)
{
    Build(dir / "a.wav", data, {{"cue ", Cue({{7, 150}}), true}, {"LIST", Adtl({{7, "in a"}}), true}});
    Build(dir / "b.wav", data,
          {{"cue ", Cue({{1, 50}, {2, 990}}), false}, {"LIST", Adtl({{1, "in b"}, {2, "cut"}}), false}});
    CWaveFile a, b;
    Load(a, dir / "a.wav");
    Load(b, dir / "b.wav");
    a.SetSkipIn(200);           // a keeps frames [100, 1000): 900 frames
    b.SetSkipOutAt(1800);       // b keeps [0, 900): the point at 990 is cut
    ASSERT_TRUE(RunJoin({&a, &b}, (dir / "j.wav").string(), progress).Ok());
    std::vector<Walked> kept = Kept(dir / "j.wav");
    ASSERT_EQ(2u, kept.size());
    // a's ids stay; new ones follow its largest.
    EXPECT_TRUE(Cue({{8, 0}, {7, 50}, {10, 900}, {9, 950}}) == kept[0].body);
    EXPECT_TRUE(Adtl({{7, "in a"}, {8, "a.wav"}, {9, "in b"}, {10, "b.wav"}}) == kept[1].body);
    EXPECT_TRUE(kept[0].afterData && kept[1].afterData);
}

TEST_F(Metadata, AnEmptyRegionNeverReplacesTheFile)
{
    Build(dir / "e.wav", data, {{"bext", Bext(5), false}});
    const Bytes before = ReadAll(dir / "e.wav");
    CWaveFile clip;
    Load(clip, dir / "e.wav");
    clip.SetSkipIn(600);
    clip.SetSkipOutAt(600);
    clip.SetLevel(700);
    ASSERT_EQ(2000u, clip.DataSize());
    ASSERT_EQ(0u, clip.RegionLength()) << clip.SkipIn() << " " << clip.SkipOut();
    Result r = RunSave(clip, progress);
    EXPECT_EQ(Status::EmptyRegion, r.status);
    EXPECT_TRUE(before == ReadAll(dir / "e.wav"));
    EXPECT_EQ(600u, clip.SkipIn());
    EXPECT_EQ(700, clip.Level());
    const std::string message = FailureMessage(Job::Save, r);
    EXPECT_EQ(0u, message.find(texts::kSaveFailed));
    EXPECT_NE(std::string::npos, message.find("e.wav"));
    EXPECT_EQ(std::set<std::string>{"e.wav"}, Names(dir.path()));
    EXPECT_EQ(Status::EmptyRegion, RunJoin({&clip}, (dir / "j.wav").string(), progress).status);
    EXPECT_FALSE(fs::exists(dir / "j.wav"));
}

namespace {

// bext of a version with its five loudness figures (int16: 0x7FFF is "not
// set"), each a distinct value.
Bytes BextVersion(uint16_t version)
{
    Bytes b = Bext(0);
    b[346] = uint8_t(version);
    b[347] = uint8_t(version >> 8);
    for (size_t i = 0; i < 5; ++i) {
        b[412 + 2 * i] = uint8_t(0x10 + i);
        b[413 + 2 * i] = 0xF8; // about -20 in hundredths
    }
    return b;
}

Bytes NotSet(Bytes b)
{
    for (size_t i = 0; i < 5; ++i) {
        b[412 + 2 * i] = 0xFF;
        b[413 + 2 * i] = 0x7F;
    }
    return b;
}

} // namespace

// bext v2's loudness figures describe the samples: any change to the audio
// resets them to "not set"; a copy of the same samples keeps them.
TEST_F(Metadata, BextLoudnessIsResetWhenTheAudioChanges)
{
    enum Job { Save, Export, Join };
    struct Case {
        const char* name;
        Job job;
        uint16_t version;
        int32_t level, fadeIn;
        uint64_t skipIn, skipOutAt; // bytes; skipOutAt 0: the end
        bool reset;
    } cases[] = {
        {"ExportOfTheSameSamples", Export, 2, 1000, 0, 0, 0, false},
        {"JoinOfOneUntouchedClip", Join, 2, 1000, 0, 0, 0, true},
        {"SaveTrimOnly", Save, 2, 1000, 0, 380, 0, true},
        {"SaveEndTrimOnly", Save, 2, 1000, 0, 0, 1620, true},
        {"ExportTrimOnly", Export, 2, 1000, 0, 200, 0, true},
        {"SaveLevel", Save, 2, 800, 0, 0, 0, true},
        {"ExportFade", Export, 2, 1000, 100, 0, 0, true},
        {"Version1KeepsItsReservedBytes", Save, 1, 1000, 0, 380, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bext = BextVersion(c.version);
        const fs::path src = dir / (std::string(c.name) + ".wav");
        Build(src, data, {{"bext", bext, false}});
        CWaveFile clip;
        Load(clip, src);
        clip.SetLevel(c.level);
        clip.SetFeedIn(c.fadeIn);
        clip.SetSkipIn(c.skipIn);
        if (c.skipOutAt)
            clip.SetSkipOutAt(c.skipOutAt);
        fs::path out = dir / (std::string(c.name) + "-out.wav");
        Result r;
        if (c.job == Save) {
            r = RunSave(clip, progress);
            out = src;
        } else if (c.job == Export) {
            r = RunExportRegion(clip, out.string(), progress);
        } else {
            r = RunJoin({&clip}, out.string(), progress);
        }
        ASSERT_TRUE(r.Ok()) << r.Reason();
        const std::vector<Walked> kept = Kept(out);
        ASSERT_FALSE(kept.empty());
        ASSERT_EQ("bext", kept[0].id);
        Bytes want = c.reset ? NotSet(bext) : bext;
        // The time reference moves with the start trim, in frames.
        const uint64_t ref = c.skipIn / 2;
        for (size_t i = 0; i < 4; ++i)
            want[338 + i] = uint8_t(ref >> (8 * i));
        EXPECT_TRUE(want == kept[0].body);
    }
}

// The region's edges: a cue point on the region's last boundary is kept (it
// marks the output's end); a smpl loop whose last frame is one past the
// region is dropped, one that ends on the region's last frame kept.
TEST_F(Metadata, MarkersAtTheRegionsEnd)
{
    // Region: frames [200, 800).
    Build(dir / "edge.wav", data,
          {{"cue ", Cue({{1, 199}, {2, 200}, {3, 800}, {4, 801}}), true},
           {"smpl", Smpl({{300, 799}, {300, 800}, {200, 300}, {199, 300}}), true}});
    struct Case {
        const char* name;
        bool save;
    } cases[] = {{"Save", true}, {"Export", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path src = dir / (std::string(c.name) + "-edge.wav");
        fs::copy_file(dir / "edge.wav", src);
        CWaveFile clip;
        Load(clip, src);
        fs::path out = dir / (std::string(c.name) + "-edge-out.wav");
        Result r;
        if (c.save) {
            clip.SetSkipIn(400);
            clip.SetSkipOutAt(1600);
            r = RunSave(clip, progress);
            out = src;
        } else {
            r = RunExport(clip, 400, 1600, out.string(), progress);
        }
        ASSERT_TRUE(r.Ok()) << r.Reason();
        const std::vector<Walked> kept = Kept(out);
        ASSERT_EQ(2u, kept.size());
        EXPECT_EQ("cue ", kept[0].id);
        EXPECT_TRUE(Cue({{2, 0}, {3, 600}}) == kept[0].body);
        EXPECT_EQ("smpl", kept[1].id);
        EXPECT_TRUE(Smpl({{100, 599}, {0, 100}}) == kept[1].body);
    }
}
