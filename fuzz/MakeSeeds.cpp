// SPDX-License-Identifier: MIT
// Writes a seed corpus for the WAV reader: ordinary files and odd ones.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
void PutId(Bytes& b, const char* id)
{
    b.insert(b.end(), id, id + 4);
}

struct Chunk {
    const char* id;
    Bytes body;
    uint32_t claimed = UINT32_MAX; // size written in the header
};

Bytes Fmt(uint16_t tag, uint16_t ch, uint32_t rate, uint16_t bits, uint32_t size = 16,
          int alignDelta = 0)
{
    Bytes b;
    uint16_t align = uint16_t(ch * ((bits + 7) / 8) + alignDelta);
    Put16(b, tag);
    Put16(b, ch);
    Put32(b, rate);
    Put32(b, rate * align);
    Put16(b, align);
    Put16(b, bits);
    b.resize(size, 0);
    return b;
}

Bytes Samples(size_t n, uint32_t seed)
{
    Bytes b(n);
    uint32_t x = seed;
    for (uint8_t& v : b) {
        x = x * 1103515245u + 12345u;
        v = uint8_t(x >> 16);
    }
    return b;
}

Bytes Riff(const std::vector<Chunk>& chunks, const char* form = "WAVE", int riffDelta = 0)
{
    Bytes body;
    PutId(body, form);
    for (const Chunk& c : chunks) {
        PutId(body, c.id);
        Put32(body, c.claimed == UINT32_MAX ? uint32_t(c.body.size()) : c.claimed);
        body.insert(body.end(), c.body.begin(), c.body.end());
        if (c.body.size() % 2)
            body.push_back(0);
    }
    Bytes out;
    PutId(out, "RIFF");
    Put32(out, uint32_t(int64_t(body.size()) + riffDelta));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// WAVE_FORMAT_EXTENSIBLE: 40 bytes, the sub-format tag in the GUID's first two.
Bytes Extensible(uint16_t sub, uint16_t ch, uint32_t rate, uint16_t container, uint16_t valid)
{
    Bytes b = Fmt(0xFFFE, ch, rate, container, 18);
    b[16] = 22;
    Put16(b, valid);
    Put32(b, ch == 2 ? 3 : 4);
    Put16(b, sub);
    const uint8_t tail[14] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    b.insert(b.end(), tail, tail + 14);
    return b;
}

// RF64 with its ds64 chunk first; the data chunk's size field is 0xFFFFFFFF.
Bytes Rf64(const char* form, const Bytes& fmt, const Bytes& data, uint64_t claimed)
{
    Bytes out;
    PutId(out, form);
    Put32(out, 0xFFFFFFFFu);
    PutId(out, "WAVE");
    PutId(out, "ds64");
    Put32(out, 28);
    const uint64_t riff = 4 + 36 + 8 + fmt.size() + 8 + claimed;
    for (uint64_t v : {riff, claimed, claimed / 6}) {
        Put32(out, uint32_t(v));
        Put32(out, uint32_t(v >> 32));
    }
    Put32(out, 0);
    PutId(out, "fmt ");
    Put32(out, uint32_t(fmt.size()));
    out.insert(out.end(), fmt.begin(), fmt.end());
    PutId(out, "data");
    Put32(out, 0xFFFFFFFFu);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// A cue chunk saying `count` points and holding `held` of them.
Bytes Cue(uint32_t count, uint32_t held)
{
    Bytes b;
    Put32(b, count);
    for (uint32_t i = 0; i < held; ++i)
        for (uint32_t v : {i + 1, i * 100, 0x61746164u, 0u, 0u, i * 100})
            Put32(b, v);
    return b;
}

Bytes Adtl()
{
    Bytes b;
    PutId(b, "adtl");
    PutId(b, "labl");
    Put32(b, 6);
    Put32(b, 1);
    PutId(b, "ab\0\0");
    b.resize(b.size() - 2);
    PutId(b, "ltxt");
    Put32(b, 20);
    for (uint32_t v : {2u, 5000u, 0u, 0u, 0u})
        Put32(b, v);
    return b;
}

Bytes Smpl(uint32_t count, uint32_t held)
{
    Bytes b(28, 0);
    Put32(b, count);
    Put32(b, 0);
    for (uint32_t i = 0; i < held; ++i)
        for (uint32_t v : {i + 1, 0u, 10u, 900u, 0u, 0u})
            Put32(b, v);
    return b;
}

Bytes Bext()
{
    Bytes b(602, 0);
    b[346] = 2;
    return b;
}

Bytes Plst()
{
    Bytes b;
    Put32(b, 3);
    for (uint32_t v : {1u, 10u, 1u})
        Put32(b, v);
    return b;
}

bool Write(const std::string& dir, const std::string& name, const Bytes& b)
{
    std::string path = dir + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    Bytes d = Samples(3000, 1);
    Bytes big = Samples(40000, 2);
    Bytes listBody = Samples(13, 3);
    Bytes truncated = Riff({{"fmt ", Fmt(1, 2, 44100, 16)}, {"data", big}});
    truncated.resize(truncated.size() / 2);
    const std::vector<std::pair<std::string, Bytes>> seeds = {
        {"mono8", Riff({{"fmt ", Fmt(1, 1, 8000, 8)}, {"data", d}})},
        {"stereo16", Riff({{"fmt ", Fmt(1, 2, 44100, 16)}, {"data", big}})},
        {"mono16-odd", Riff({{"fmt ", Fmt(1, 1, 22050, 16)}, {"data", Samples(2001, 4)}})},
        {"stereo8", Riff({{"fmt ", Fmt(1, 2, 11025, 8)}, {"data", d}})},
        {"bits24", Riff({{"fmt ", Fmt(1, 2, 48000, 24)}, {"data", d}})},
        {"bits12", Riff({{"fmt ", Fmt(1, 1, 8000, 12)}, {"data", d}})},
        {"wide-align", Riff({{"fmt ", Fmt(1, 2, 8000, 16, 16, 3)}, {"data", d}})},
        {"list-between", Riff({{"fmt ", Fmt(1, 1, 8000, 8)}, {"LIST", listBody}, {"data", d}})},
        {"odd-junk-first", Riff({{"junk", Samples(7, 5)}, {"fmt ", Fmt(1, 1, 8000, 8)}, {"data", d}})},
        {"fmt18", Riff({{"fmt ", Fmt(1, 2, 8000, 16, 18)}, {"data", d}})},
        {"fmt40", Riff({{"fmt ", Fmt(1, 2, 8000, 16, 40)}, {"data", d}})},
        {"fmt14", Riff({{"fmt ", Fmt(1, 1, 8000, 8, 14)}, {"data", d}})},
        {"data-before-fmt", Riff({{"data", d}, {"fmt ", Fmt(1, 1, 8000, 8)}})},
        {"empty-data", Riff({{"fmt ", Fmt(1, 1, 8000, 8)}, {"data", {}}})},
        {"float", Riff({{"fmt ", Fmt(3, 1, 8000, 32)}, {"data", d}})},
        {"zero-channels", Riff({{"fmt ", Fmt(1, 0, 8000, 8)}, {"data", d}})},
        {"zero-rate", Riff({{"fmt ", Fmt(1, 1, 0, 8)}, {"data", d}})},
        {"claims-4g", Riff({{"fmt ", Fmt(1, 2, 44100, 16)}, {"data", d, 0xFFFFFFF0u}})},
        {"claims-more", Riff({{"fmt ", Fmt(1, 1, 8000, 8)}, {"data", d, 70000}})},
        {"riff-short", Riff({{"fmt ", Fmt(1, 1, 8000, 8)}, {"data", d}}, "WAVE", -1000)},
        {"riff-huge", Riff({{"fmt ", Fmt(1, 1, 8000, 8)}, {"data", d}}, "WAVE", 100000)},
        {"chunk-size-wraps", Riff({{"fmt ", Fmt(1, 1, 8000, 8)}, {"junk", Samples(8, 6), 0xFFFFFFFFu}, {"data", d}})},
        {"not-wave", Riff({{"fmt ", Fmt(1, 1, 8000, 8)}, {"data", d}}, "AVI ")},
        {"truncated", truncated},
        {"pcm32", Riff({{"fmt ", Fmt(1, 1, 44100, 32)}, {"data", d}})},
        {"float32-fact", Riff({{"fmt ", Fmt(3, 2, 48000, 32, 18)}, {"fact", Bytes{0x77, 1, 0, 0}}, {"data", d}})},
        {"float64", Riff({{"fmt ", Fmt(3, 1, 48000, 64, 18)}, {"data", d}})},
        {"ext24", Riff({{"fmt ", Extensible(1, 2, 48000, 24, 24)}, {"data", d}})},
        {"ext20in24", Riff({{"fmt ", Extensible(1, 2, 48000, 24, 20)}, {"data", d}})},
        {"ext24in32", Riff({{"fmt ", Extensible(1, 2, 96000, 32, 24)}, {"data", d}})},
        {"ext-float", Riff({{"fmt ", Extensible(3, 6, 48000, 32, 32)}, {"data", d}})},
        {"ext-mulaw", Riff({{"fmt ", Extensible(7, 1, 8000, 8, 8)}, {"data", d}})},
        {"ext-32ch", Riff({{"fmt ", Extensible(1, 32, 8000, 16, 16)}, {"data", big}})},
        {"alaw", Riff({{"fmt ", Fmt(6, 1, 8000, 8, 18)}, {"data", d}})},
        {"rf64", Rf64("RF64", Extensible(1, 2, 48000, 24, 24), d, d.size())},
        {"bw64-claims-6g", Rf64("BW64", Fmt(1, 2, 48000, 24), d, 6ull << 30)},
        {"rifx", [&] {
             Bytes b = Riff({{"fmt ", Fmt(1, 1, 8000, 16)}, {"data", d}});
             b[3] = 'X';
             return b;
         }()},
        {"header-only", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}},
        // Hostile metadata: each crashed, hung or ate memory once.
        {"cue-size-3", Riff({{"fmt ", Fmt(1, 1, 8000, 16)}, {"cue ", Bytes{1, 0, 0}}, {"data", d}})},
        {"cue-count-huge", Riff({{"fmt ", Fmt(1, 1, 8000, 16)}, {"cue ", Cue(0xFFFFFFFFu, 1)}, {"data", d}})},
        {"cue-and-labels", Riff({{"fmt ", Fmt(1, 1, 8000, 16)}, {"cue ", Cue(2, 2)},
                                 {"LIST", Adtl()}, {"data", d}, {"smpl", Smpl(0xFFFFFFFFu, 1)}})},
        {"labl-size-0", Riff({{"fmt ", Fmt(1, 1, 8000, 16)}, {"cue ", Cue(1, 1)},
                              {"LIST", Bytes{'a', 'd', 't', 'l', 'l', 'a', 'b', 'l', 0, 0, 0, 0}}, {"data", d}})},
        {"adtl-sub-wraps", Riff({{"fmt ", Fmt(1, 1, 8000, 16)},
                                 {"LIST", Bytes{'a', 'd', 't', 'l', 'l', 'a', 'b', 'l', 0xF0, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0}},
                                 {"data", d}})},
        {"info-texts", Riff({{"fmt ", Fmt(1, 1, 8000, 16)},
                             {"LIST", Bytes{'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 3, 0, 0, 0, 'a', 'b', 0, 0}},
                             {"data", d}})},
        {"bext-short", Riff({{"fmt ", Fmt(1, 1, 8000, 16)}, {"bext", Samples(10, 7)}, {"data", d}})},
        {"bext-v2", Riff({{"fmt ", Fmt(1, 1, 8000, 16)}, {"bext", Bext()}, {"data", d}})},
        {"plst", Riff({{"fmt ", Fmt(1, 1, 8000, 16)}, {"cue ", Cue(1, 1)}, {"plst", Plst()}, {"data", d}})},
        {"list-claims-4g", Riff({{"fmt ", Fmt(1, 1, 8000, 16)}, {"data", d}, {"LIST", listBody, 0xF0000000u}})},
        {"many-junk", [&] {
             std::vector<Chunk> chunks = {{"fmt ", Fmt(1, 1, 8000, 16)}};
             for (int i = 0; i < 4000; ++i)
                 chunks.push_back({"JUNK", {}});
             chunks.push_back({"data", d});
             return Riff(chunks);
         }()},
        {"rf64-data-wraps", Rf64("RF64", Fmt(1, 2, 48000, 24), d, 0xFFFFFFFFFFFFFFF8ull)},
        {"rf64-table", [&] {
             Bytes b = Rf64("RF64", Fmt(1, 2, 48000, 24), d, d.size());
             b[44] = 0xFF, b[45] = 0xFF, b[46] = 0xFF, b[47] = 0xFF; // table count
             return b;
         }()},
        {"empty", Bytes{}},
    };
    for (const auto& [name, bytes] : seeds)
        if (!Write(dir, name + ".wav", bytes)) {
            std::fprintf(stderr, "cannot write %s/%s.wav\n", dir.c_str(), name.c_str());
            return 1;
        }
    return 0;
}
