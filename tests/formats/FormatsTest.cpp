// SPDX-License-Identifier: MIT
// Every coding the reader accepts: read, refused with a reason, processed by
// the sample rule, written back with its exact format record.
#include <gtest/gtest.h>

#include <memory>

#include "FormatFixtures.h"
#include "jobs/Jobs.h"
#include "jobs/Messages.h"
#include "wave/RowTexts.h"
#include "wave/SampleFormat.h"
#include "wave/WaveFile.h"
#include "wave/WholeFrames.h"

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
        ASSERT_TRUE(clip.SetFile(Write(c, data, std::string(c.name) + ".wav", true).string()))
            << clip.LastOpen().Reason();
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
    Bytes fiveValid = ext(1, 1, 5);
    Bytes plainFive = withTag(1);
    Put16(plainFive, 12, 2);
    Put16(plainFive, 14, 5);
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
        {"validOverContainer", WavBuilder().Chunk("fmt ", validOver).Data(Pattern(120)).Build(),
         "25 valid bits do not fit a 24-bit container"},
        // Too few bits is not a container too small: the text says which.
        {"fiveValidBits", WavBuilder().Chunk("fmt ", fiveValid).Data(Pattern(120)).Build(),
         "5 valid bits are fewer than the 8 an integer sample needs"},
        {"plainFiveBits", WavBuilder().Chunk("fmt ", plainFive).Data(Pattern(120)).Build(),
         "5 valid bits are fewer than the 8 an integer sample needs"},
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
        EXPECT_FALSE(clip.SetFile(p.string()));
        EXPECT_EQ(Status::NotWave, clip.LastOpen().status);
        EXPECT_NE(std::string::npos, clip.LastOpen().Reason().find(c.reason)) << clip.LastOpen().Reason();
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
            ASSERT_TRUE(clip.SetFile(in.string()));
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
        ASSERT_TRUE(clip.SetFile(in.string()));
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
        ASSERT_TRUE(clip.SetFile(Write(c.coding, c.data, "p.wav").string()));
        EXPECT_EQ(c.peak, clip.ScanPeak(m_progress));
        clip.Normalize(m_progress);
        EXPECT_EQ(c.level, clip.Level());
    }
}

// The speakers FmtRecord gives a coding, or a plain header's usual ones.
uint32_t LayoutInTable(const Coding& c)
{
    if (c.tag == 0xFFFE)
        return c.channels == 2 ? 3u : 4u;
    return c.channels == 1 ? 4u : 3u; // the table's plain codings are mono or stereo
}

// Whether two codings of the table carry the same samples, by the rule.
bool SameSamples(const Coding& a, const Coding& b)
{
    const uint16_t tagA = a.tag == 0xFFFE ? a.sub : a.tag, tagB = b.tag == 0xFFFE ? b.sub : b.tag;
    return tagA == tagB && a.channels == b.channels && a.container == b.container &&
           a.valid == b.valid && LayoutInTable(a) == LayoutInTable(b);
}

TEST_F(FormatsTest, JoinComparesTheWholeFormat)
{
    const std::vector<Coding> all = AllCodings();
    std::vector<std::unique_ptr<CWaveFile>> clips;
    for (const Coding& c : all) {
        clips.push_back(std::make_unique<CWaveFile>());
        ASSERT_TRUE(clips.back()->SetFile(Write(c, SampleBytes(c, 10, 1), std::string(c.name) + ".wav").string()));
    }
    int converted = 0, refused = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        for (size_t j = 0; j < all.size(); ++j) {
            SCOPED_TRACE(std::string(all[i].name) + " + " + all[j].name);
            // The second is converted to the first's samples, whichever
            // header carries them: rates and codings always, channels of the
            // same layout, or mono and stereo by their matrices; the table
            // has no 5.1, so its other counts are refused.
            const Coding &a = all[i], &b = all[j];
            const bool channelsOk = a.channels == b.channels ? LayoutInTable(a) == LayoutInTable(b)
                                                             : a.channels + b.channels == 3;
            WaveFormat format;
            const Result r = CheckJoin({clips[i].get(), clips[j].get()}, &format);
            if (!channelsOk) {
                EXPECT_EQ(Status::Mismatch, r.status);
                ++refused;
                continue;
            }
            ASSERT_EQ(Status::Ok, r.status) << r.reason;
            EXPECT_TRUE(SameSampleFormat(format, clips[i]->Format()));
            converted += !SameSamples(a, b);
        }
    }
    EXPECT_GT(converted, 0);
    EXPECT_GT(refused, 0);
}

// Plain and EXTENSIBLE headers of each coding: same samples join, the output
// takes the first file's header; other samples are refused with the field.
TEST_F(FormatsTest, JoinMatrixOfHeaders)
{
    struct Header {
        const char* name;
        Coding coding;
        bool validZero = false; // EXTENSIBLE valid bits 0: all the container's bits
    };
    const Header headers[] = {
        {"plain16", {"p16", 1, 1, 2, 2, 16, false, 16, "16"}},
        {"ext16", {"e16", 0xFFFE, 1, 2, 2, 16, false, 40, "16"}},
        {"ext16v0", {"e16", 0xFFFE, 1, 2, 2, 16, false, 40, "16"}, true},
        {"plain24", {"p24", 1, 1, 2, 3, 24, false, 16, "24"}},
        {"ext24", {"e24", 0xFFFE, 1, 2, 3, 24, false, 40, "24"}},
        {"ext24v0", {"e24", 0xFFFE, 1, 2, 3, 24, false, 40, "24"}, true},
        {"plain32", {"p32", 1, 1, 2, 4, 32, false, 16, "32"}},
        {"ext32", {"e32", 0xFFFE, 1, 2, 4, 32, false, 40, "32"}},
        {"plainF32", {"pf", 3, 3, 2, 4, 32, true, 18, "32f"}},
        {"extF32", {"ef", 0xFFFE, 3, 2, 4, 32, true, 40, "32f"}},
        {"extF32v0", {"ef", 0xFFFE, 3, 2, 4, 32, true, 40, "32f"}, true},
        {"plainF64", {"pd", 3, 3, 2, 8, 64, true, 18, "64f"}},
        {"extF64", {"ed", 0xFFFE, 3, 2, 8, 64, true, 40, "64f"}},
    };
    auto fmtOf = [](const Header& h) {
        Bytes f = FmtRecord(h.coding, kRate);
        if (h.validZero)
            Put16(f, 18, 0);
        return f;
    };
    std::vector<Bytes> data;
    std::vector<std::unique_ptr<CWaveFile>> clips;
    for (size_t i = 0; i < std::size(headers); ++i) {
        const Header& h = headers[i];
        data.push_back(SampleBytes(h.coding, 300 + 10 * i, uint32_t(i + 1)));
        const std::filesystem::path p = m_dir / (std::string(h.name) + ".wav");
        WavBuilder w;
        w.Chunk("fmt ", fmtOf(h));
        if (h.coding.tag != 1) {
            Bytes fact(4);
            Put32(fact, 0, uint32_t(data.back().size() / (2u * h.coding.container)));
            w.Chunk("fact", fact);
        }
        w.Data(data.back()).Write(p);
        clips.push_back(std::make_unique<CWaveFile>());
        ASSERT_TRUE(clips.back()->SetFile(p.string())) << h.name << ": " << clips.back()->LastOpen().Reason();
    }
    for (size_t i = 0; i < std::size(headers); ++i)
        for (size_t j = 0; j < std::size(headers); ++j) {
            const Coding &a = headers[i].coding, &b = headers[j].coding;
            SCOPED_TRACE(std::string(headers[i].name) + " + " + headers[j].name);
            const Result check = CheckJoin({clips[i].get(), clips[j].get()});
            // Other samples are converted: the tests of the conversion
            // hold their bytes (tests/cli/convert_e2e.py).
            ASSERT_EQ(Status::Ok, check.status) << check.Reason();
            if (a.isFloat != b.isFloat || a.container != b.container)
                continue;
            const std::filesystem::path out = m_dir / "j.wav";
            ASSERT_EQ(Status::Ok, RunJoin({clips[i].get(), clips[j].get()}, out.string(), m_progress).status);
            const std::vector<Chunk> chunks = Chunks(ReadAll(out));
            ASSERT_FALSE(chunks.empty());
            EXPECT_EQ(fmtOf(headers[i]), chunks[0].body);
            Bytes joined = data[i];
            joined.insert(joined.end(), data[j].begin(), data[j].end());
            ASSERT_NE(nullptr, Find(chunks, "data"));
            EXPECT_TRUE(joined == Find(chunks, "data")->body);
        }
}

// What a refusal names: a layout of the same count, or a count without a
// matrix; every other difference is converted.
TEST_F(FormatsTest, JoinRefusalNamesTheField)
{
    const Coding stereo{"s", 0xFFFE, 1, 2, 2, 16, false, 40, "16"};
    struct Case {
        const char* name;
        Coding other;
        uint32_t rate;
        uint32_t mask; // the other's EXTENSIBLE mask; 0 keeps FmtRecord's
        const char* reason;
    } cases[] = {
        {"Channels", {"m", 1, 1, 1, 2, 16, false, 16, "16"}, kRate, 0, ""},
        {"Rate", {"s", 1, 1, 2, 2, 16, false, 16, "16"}, 44100, 0, ""},
        {"ValidBits", {"v", 0xFFFE, 1, 2, 2, 12, false, 40, "12"}, kRate, 0, ""},
        {"Layout", stereo, kRate, 0x600, "channel layouts differ: b.wav has 0x600, a.wav has 0x3"},
        {"Float", {"f", 3, 3, 2, 4, 32, true, 18, "32f"}, kRate, 0, ""},
        {"Container", {"c", 0xFFFE, 1, 2, 3, 16, false, 40, "16"}, kRate, 0, ""},
        {"NoMatrix", {"t", 0xFFFE, 1, 3, 2, 16, false, 40, "16"}, kRate, 0x7,
         "b.wav: no channel matrix from 3 channels (0x7) to 2: only stereo to mono, mono to stereo and 5.1 to stereo"},
    };
    CWaveFile a;
    ASSERT_TRUE(a.SetFile(Write(stereo, SampleBytes(stereo, 10, 1), "a.wav").string()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes fmt = FmtRecord(c.other, c.rate);
        if (c.mask)
            Put32(fmt, 20, c.mask);
        WavBuilder w;
        w.Chunk("fmt ", fmt);
        w.Data(SampleBytes(c.other, 10, 2)).Write(m_dir / "b.wav");
        CWaveFile b;
        ASSERT_TRUE(b.SetFile((m_dir / "b.wav").string())) << b.LastOpen().Reason();
        const Result r = CheckJoin({&a, &b});
        if (!*c.reason) {
            EXPECT_EQ(Status::Ok, r.status) << r.reason;
            continue;
        }
        EXPECT_EQ(Status::Mismatch, r.status);
        EXPECT_EQ(c.reason, r.Reason());
        // The window and the CLI show it under the fixed text.
        EXPECT_EQ(std::string(texts::kMixedFormats) + "\n" + c.reason, FailureMessage(Job::Join, r));
    }
}

TEST_F(FormatsTest, JoinOfTwoCodingsWritesTheirFormatOnce)
{
    const Coding c{"ext24", 0xFFFE, 1, 2, 3, 24, false, 40, "24"};
    const Bytes a = SampleBytes(c, 5000, 1), b = SampleBytes(c, 3000, 2);
    CWaveFile x, y;
    ASSERT_TRUE(x.SetFile(Write(c, a, "a.wav").string()));
    ASSERT_TRUE(y.SetFile(Write(c, b, "b.wav").string()));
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

namespace kadrune::test {
namespace {

// A data chunk that is not a whole number of frames, by its size or by a file
// cut inside a frame: read, processed and written as whole frames.
TEST_F(FormatsTest, PartFramesAtTheEndAreDropped)
{
    const Coding c{"pcm24", 1, 1, 2, 3, 24, false, 16, "24"}; // frames of 6 bytes
    const Bytes samples = SampleBytes(c, 101, 3);             // 606 bytes
    struct Case {
        const char* name;
        uint32_t claimed;  // the data chunk's size field
        size_t held;       // bytes the file holds
        uint64_t dataSize; // what the clip lists
        uint64_t dropped;  // the tail the CLI notes
    } cases[] = {
        {"Whole", 606, 606, 606, 0},
        {"SizeFourBytesIntoAFrame", 604, 604, 600, 4},
        {"OddSizeOneByteIn", 601, 601, 600, 1},
        {"FileCutInsideAFrame", 606, 602, 606, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Bytes held(samples.begin(), samples.begin() + long(k.held));
        WavBuilder w;
        w.Chunk("fmt ", FmtRecord(c, kRate));
        w.DataClaiming(k.claimed, held);
        w.Write(m_dir / "t.wav");
        CWaveFile clip;
        ASSERT_TRUE(clip.SetFile((m_dir / "t.wav").string())) << clip.LastOpen().Reason();
        EXPECT_EQ(k.dataSize, clip.DataSize());
        EXPECT_EQ(k.dropped, DroppedTailBytes(clip));
        clip.SetLevel(500);
        ASSERT_EQ(Status::Ok, RunExportRegion(clip, (m_dir / "o.wav").string(), m_progress).status);
        const std::vector<Chunk> chunks = Chunks(ReadAll(m_dir / "o.wav"));
        const Chunk* data = Find(chunks, "data");
        ASSERT_NE(nullptr, data);
        const size_t frames = std::min<size_t>(k.held, k.dataSize) / 6;
        const Bytes whole(samples.begin(), samples.begin() + long(frames * 6));
        EXPECT_TRUE(Reference(c, kRate, whole, 500, 0, 0) == data->body);
    }
}

} // namespace
} // namespace kadrune::test
