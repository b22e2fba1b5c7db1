// SPDX-License-Identifier: MIT
// Every coding the reader accepts: read, refused with a reason, processed by
// the sample rule, written back with its exact format record.
#include <gtest/gtest.h>

#include <memory>

#include "FormatFixtures.h"
#include "jobs/Jobs.h"
#include "wave/RowTexts.h"
#include "wave/SampleFormat.h"
#include "wave/WaveFile.h"

namespace kadrune::test {
namespace {

constexpr uint32_t kRate = 8000;
constexpr size_t kFrames = 12000; // 1.5 s: fades of 1 s cover most blocks

struct Chunk {
    std::string id;
    Bytes body;
};

// The chunks of a RIFF/WAVE file in order, read here without the clip.
std::vector<Chunk> Chunks(const Bytes& file)
{
    std::vector<Chunk> out;
    if (file.size() < 12)
        return out;
    size_t at = 12;
    while (at + 8 <= file.size()) {
        Chunk c;
        c.id.assign(file.begin() + long(at), file.begin() + long(at) + 4);
        uint64_t size = Get32(file, at + 4);
        if (size == UINT32_MAX && c.id == "data" && out.size() && out[0].id == "ds64")
            size = Get64(out[0].body, 8);
        size = std::min<uint64_t>(size, file.size() - at - 8);
        c.body.assign(file.begin() + long(at) + 8, file.begin() + long(at + 8 + size));
        out.push_back(c);
        at += 8 + size + (size & 1);
    }
    return out;
}

const Chunk* Find(const std::vector<Chunk>& chunks, const std::string& id)
{
    for (const Chunk& c : chunks)
        if (c.id == id)
            return &c;
    return nullptr;
}

class FormatsTest : public ::testing::Test {
protected:
    std::filesystem::path Write(const Coding& c, const Bytes& data, const std::string& name,
                                bool fact = false)
    {
        std::filesystem::path p = m_dir / name;
        WriteAll(p, WaveFile(c, kRate, data, fact));
        return p;
    }
    TempDir m_dir;
    RecordingProgress m_progress;
};

TEST_F(FormatsTest, EveryCodingOpensWithItsBitsAndTime)
{
    for (const Coding& c : AllCodings()) {
        SCOPED_TRACE(c.name);
        // 2.5 seconds: the Time column counts frames from the block align.
        const Bytes data = SampleBytes(c, kRate * 5 / 2, 1);
        CWaveFile clip;
        ASSERT_EQ(1, clip.SetFile(Write(c, data, std::string(c.name) + ".wav", true).string()))
            << clip.LastOpen().reason;
        EXPECT_EQ(data.size(), clip.DataSize());
        EXPECT_EQ(c.bitsText, ColumnText(clip, kColBits));
        EXPECT_EQ("2", ColumnText(clip, kColTime));
        EXPECT_EQ(std::to_string(c.channels), ColumnText(clip, kColChannel));
        clip.SetSkipIn(uint64_t(c.channels) * c.container * kRate * 2 + 1);
        EXPECT_EQ("2", ColumnText(clip, kColSkipIn));
    }
}

TEST_F(FormatsTest, OtherCodingsAreRefusedWithTheirReason)
{
    const Coding pcm16{"pcm16", 1, 1, 2, 2, 16, false, 16, "16"};
    auto withTag = [&](uint16_t tag, uint32_t size = 16) {
        Coding c = pcm16;
        c.tag = tag;
        c.fmtSize = size;
        return FmtRecord(c, kRate);
    };
    auto ext = [&](uint16_t sub, uint16_t container, uint16_t valid, uint16_t channels = 2) {
        Coding c{"ext", 0xFFFE, sub, channels, container, valid, sub == 3, 40, ""};
        return FmtRecord(c, kRate);
    };
    Bytes badGuid = ext(1, 2, 16);
    badGuid[30] ^= 0xFF;
    Bytes shortExt = ext(1, 3, 24);
    shortExt.resize(18);
    Put16(shortExt, 16, 0);
    Bytes rifx = WavBuilder::Pcm(1, kRate, 16, Pattern(100)).Build();
    rifx[3] = 'X';
    Bytes oddAlign = withTag(1);
    Put16(oddAlign, 12, 5); // 2 channels, 5 bytes a frame
    Bytes float16 = withTag(3);
    Bytes validOver = ext(1, 3, 25);
    Bytes floatValid = ext(3, 4, 24);
    Bytes fiveBytes = withTag(1);
    Put16(fiveBytes, 12, 10);
    Put16(fiveBytes, 14, 40);

    struct Case {
        const char* name;
        Bytes file;
        const char* reason; // a part of the reason
    } cases[] = {
        {"alaw", WavBuilder().Chunk("fmt ", withTag(6)).Data(Pattern(100)).Build(), "A-law"},
        {"mulaw", WavBuilder().Chunk("fmt ", withTag(7)).Data(Pattern(100)).Build(), "mu-law"},
        {"adpcm", WavBuilder().Chunk("fmt ", withTag(2, 20)).Data(Pattern(100)).Build(), "ADPCM"},
        {"mp3", WavBuilder().Chunk("fmt ", withTag(0x55, 30)).Data(Pattern(100)).Build(), "MPEG"},
        {"extMulaw", WavBuilder().Chunk("fmt ", ext(7, 1, 8)).Data(Pattern(100)).Build(), "mu-law"},
        {"extUnknownGuid", WavBuilder().Chunk("fmt ", badGuid).Data(Pattern(100)).Build(), "GUID"},
        {"extShort", WavBuilder().Chunk("fmt ", shortExt).Data(Pattern(100)).Build(), "40 bytes"},
        {"rifx", rifx, "RIFX"},
        {"33channels", WavBuilder().Chunk("fmt ", ext(1, 2, 16, 33)).Data(Pattern(660)).Build(), "33 channels"},
        {"oddAlign", WavBuilder().Chunk("fmt ", oddAlign).Data(Pattern(100)).Build(), "block align"},
        {"float16", WavBuilder().Chunk("fmt ", float16).Data(Pattern(100)).Build(), "16-bit float"},
        {"validOverContainer", WavBuilder().Chunk("fmt ", validOver).Data(Pattern(120)).Build(), "25 valid bits"},
        {"floatValid24", WavBuilder().Chunk("fmt ", floatValid).Data(Pattern(160)).Build(), "24 valid bits"},
        {"fiveByteSamples", WavBuilder().Chunk("fmt ", fiveBytes).Data(Pattern(100)).Build(), "5-byte"},
        {"emptyData", WavBuilder().Chunk("fmt ", withTag(1)).Data({}).Build(), "empty"},
        {"noFmt", WavBuilder().Data(Pattern(10)).Build(), "no \"fmt \" chunk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::path p = m_dir / (std::string(c.name) + ".wav");
        WriteAll(p, c.file);
        CWaveFile clip;
        EXPECT_EQ(0, clip.SetFile(p.string()));
        EXPECT_EQ(Status::NotWave, clip.LastOpen().status);
        EXPECT_NE(std::string::npos, clip.LastOpen().reason.find(c.reason)) << clip.LastOpen().reason;
        EXPECT_EQ(0, test::OpenHandles(clip.Path()));
    }
}

// Export writes the region through the envelope: for every coding, a few
// levels and fades, the output is the input's format record, a correct
// "fact" where the coding needs one, and the samples the rule gives.
TEST_F(FormatsTest, ExportRendersTheRuleAndKeepsTheFormatRecord)
{
    struct Edit {
        int32_t level;
        int fadeIn, fadeOut;
    } edits[] = {{1000, 0, 0}, {500, 0, 0}, {0, 0, 0}, {1999, 0, 0}, {3000000, 0, 0},
                 {1000, 1, 0}, {1500, 0, 1}, {700, 1, 1}};
    for (const Coding& c : AllCodings()) {
        const Bytes data = SampleBytes(c, kFrames, 7);
        const std::filesystem::path in = Write(c, data, std::string(c.name) + ".wav");
        for (const Edit& e : edits) {
            SCOPED_TRACE(std::string(c.name) + " level " + std::to_string(e.level) + " fades " +
                         std::to_string(e.fadeIn) + "/" + std::to_string(e.fadeOut));
            CWaveFile clip;
            ASSERT_EQ(1, clip.SetFile(in.string()));
            clip.SetLevel(e.level);
            clip.SetFeedIn(e.fadeIn);
            clip.SetFeedOut(e.fadeOut);
            const std::filesystem::path out = m_dir / "out.wav";
            ASSERT_EQ(Status::Ok, RunExport(clip, 0, clip.DataSize(), out.string(), m_progress).status);
            const Bytes file = ReadAll(out);
            ASSERT_EQ("RIFF", std::string(file.begin(), file.begin() + 4));
            EXPECT_EQ(file.size() - 8, Get32(file, 4));
            const std::vector<Chunk> chunks = Chunks(file);
            ASSERT_GE(chunks.size(), 2u);
            EXPECT_EQ("fmt ", chunks[0].id);
            EXPECT_EQ(FmtRecord(c, kRate), chunks[0].body);
            const Chunk* fact = Find(chunks, "fact");
            if (c.tag == 1) {
                EXPECT_EQ(nullptr, fact);
            } else {
                ASSERT_NE(nullptr, fact);
                EXPECT_EQ(kFrames, Get32(fact->body, 0));
            }
            const Chunk* d = Find(chunks, "data");
            ASSERT_NE(nullptr, d);
            EXPECT_TRUE(Reference(c, kRate, data, e.level, e.fadeIn, e.fadeOut) == d->body);
        }
    }
}

TEST_F(FormatsTest, SaveInPlaceRendersTheRuleAndKeepsTheFormatRecord)
{
    for (const Coding& c : AllCodings()) {
        SCOPED_TRACE(c.name);
        const Bytes data = SampleBytes(c, kFrames, 3);
        const std::filesystem::path in = Write(c, data, std::string(c.name) + ".wav", true);
        CWaveFile clip;
        ASSERT_EQ(1, clip.SetFile(in.string()));
        clip.SetLevel(500);
        clip.SetFeedOut(1);
        ASSERT_EQ(Status::Ok, RunSave(clip, m_progress).status);
        const std::vector<Chunk> chunks = Chunks(ReadAll(in));
        ASSERT_GE(chunks.size(), 2u);
        EXPECT_EQ(FmtRecord(c, kRate), chunks[0].body);
        if (c.tag != 1) {
            ASSERT_NE(nullptr, Find(chunks, "fact"));
            EXPECT_EQ(kFrames, Get32(Find(chunks, "fact")->body, 0));
        }
        ASSERT_NE(nullptr, Find(chunks, "data"));
        EXPECT_TRUE(Reference(c, kRate, data, 500, 0, 1) == Find(chunks, "data")->body);
    }
}

TEST_F(FormatsTest, PeakAndNormalizeUseTheValidBitsOrFloatFullScale)
{
    auto floats = [](std::vector<float> v) {
        Bytes b(v.size() * 4);
        std::memcpy(b.data(), v.data(), b.size());
        return b;
    };
    auto doubles = [](std::vector<double> v) {
        Bytes b(v.size() * 8);
        std::memcpy(b.data(), v.data(), b.size());
        return b;
    };
    const Coding pcm24{"pcm24", 1, 1, 1, 3, 24, false, 16, ""};
    const Coding pcm32{"pcm32", 1, 1, 1, 4, 32, false, 16, ""};
    const Coding v20{"20in24", 0xFFFE, 1, 1, 3, 20, false, 40, ""};
    const Coding f32{"f32", 3, 3, 1, 4, 32, true, 18, ""};
    const Coding f64{"f64", 3, 3, 1, 8, 64, true, 18, ""};
    struct Case {
        const char* name;
        Coding coding;
        Bytes data;
        int64_t peak;
        int32_t level;
    } cases[] = {
        // 4194304 = 2^22, half of 24-bit full scale.
        {"24 half", pcm24, {0x00, 0x00, 0x40, 0x01, 0x00, 0xC0}, 4194304, 2000},
        {"24 most negative", pcm24, {0x00, 0x00, 0x80, 0x05, 0, 0}, 8388608, 1000},
        {"24 most positive", pcm24, {0xFF, 0xFF, 0x7F}, 8388607, 1000},
        {"32 most negative", pcm32, {0, 0, 0, 0x80}, 2147483648ll, 1000},
        {"32 quarter", pcm32, {0, 0, 0, 0x20, 0, 0, 0, 0xE0}, 536870912, 4000},
        // 20 valid bits: 2^18 shifted left by the 4 padding bits.
        {"20 in 24 half", v20, {0x00, 0x00, 0x40}, 262144, 2000},
        {"float half", f32, floats({0.25f, -0.5f, 0.125f}), 1073741824, 2000},
        {"float over", f32, floats({2.0f, -0.1f}), 4294967296ll, 500},
        {"float skips nan and inf", f32, floats({NAN, INFINITY, -INFINITY, 0.25f}), 536870912, 4000},
        {"double eighth", f64, doubles({0.125, -0.0625}), 268435456, 8000},
        {"24 one step", pcm24, {0x01, 0x00, 0x00}, 1, 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWaveFile clip;
        ASSERT_EQ(1, clip.SetFile(Write(c.coding, c.data, "p.wav").string()));
        EXPECT_EQ(c.peak, clip.ScanPeak(m_progress));
        clip.Normalize(m_progress);
        EXPECT_EQ(c.level, clip.Level());
    }
}

TEST_F(FormatsTest, JoinComparesTheWholeFormat)
{
    const std::vector<Coding> all = AllCodings();
    std::vector<std::unique_ptr<CWaveFile>> clips;
    for (const Coding& c : all) {
        clips.push_back(std::make_unique<CWaveFile>());
        ASSERT_EQ(1, clips.back()->SetFile(Write(c, SampleBytes(c, 10, 1), std::string(c.name) + ".wav").string()));
    }
    for (size_t i = 0; i < all.size(); ++i) {
        for (size_t j = 0; j < all.size(); ++j) {
            SCOPED_TRACE(std::string(all[i].name) + " + " + all[j].name);
            // Every pair of the table differs in coding, channels, container
            // or valid bits; a clip joins only with itself.
            EXPECT_EQ(i == j ? Status::Ok : Status::Mismatch,
                      CheckJoin({clips[i].get(), clips[j].get()}).status);
        }
    }
}

TEST_F(FormatsTest, JoinOfTwoCodingsWritesTheirFormatOnce)
{
    const Coding c{"ext24", 0xFFFE, 1, 2, 3, 24, false, 40, "24"};
    const Bytes a = SampleBytes(c, 5000, 1), b = SampleBytes(c, 3000, 2);
    CWaveFile x, y;
    ASSERT_EQ(1, x.SetFile(Write(c, a, "a.wav").string()));
    ASSERT_EQ(1, y.SetFile(Write(c, b, "b.wav").string()));
    y.SetLevel(250);
    ASSERT_EQ(Status::Ok, RunJoin({&x, &y}, (m_dir / "j.wav").string(), m_progress).status);
    const std::vector<Chunk> chunks = Chunks(ReadAll(m_dir / "j.wav"));
    EXPECT_EQ(FmtRecord(c, kRate), chunks[0].body);
    ASSERT_NE(nullptr, Find(chunks, "fact"));
    EXPECT_EQ(8000u, Get32(Find(chunks, "fact")->body, 0));
    Bytes expect = a;
    const Bytes rb = Reference(c, kRate, b, 250, 0, 0);
    expect.insert(expect.end(), rb.begin(), rb.end());
    EXPECT_TRUE(expect == Find(chunks, "data")->body);
}

} // namespace
} // namespace kadrune::test
