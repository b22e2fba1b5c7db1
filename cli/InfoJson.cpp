// SPDX-License-Identifier: MIT
#include "InfoJson.h"

#include <cinttypes>
#include <filesystem>

#include "cli/Commands.h"
#include "cli/Json.h"
#include "wave/Chunks.h"
#include "wave/SampleFormat.h"

namespace kadrune::cli {

namespace {

std::string FullPath(const std::string& path)
{
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(path, ec);
    return ec ? path : full.lexically_normal().string();
}

// "chunks": every chunk with its offset from the data chunk's header;
// "info": the LIST/INFO texts; "cues": cue points with their labels.
std::string MetadataJson(const std::string& path)
{
    ChunkList list;
    if (!ScanChunks(path, list))
        return {};
    std::string out = ", \"chunks\": [";
    for (size_t i = 0; i < list.layout.size(); ++i) {
        const ChunkList::Entry& e = list.layout[i];
        out += std::string(i ? ", " : "") + "{\"id\": " + JsonQuote(FourCCText(e.id)) +
               ", \"size\": " + std::to_string(e.size) + ", \"position\": " +
               std::to_string(int64_t(e.offset) - int64_t(list.dataOffset)) + "}";
    }
    out += "], \"info\": {";
    std::vector<CuePoint> cues;
    std::vector<AdtlEntry> labels;
    bool firstInfo = true;
    for (const RiffChunk& c : list.chunks) {
        std::vector<std::pair<std::string, std::string>> texts;
        std::vector<AdtlEntry> entries;
        if (ParseInfo(c, texts)) {
            for (const auto& [id, text] : texts) {
                out += std::string(firstInfo ? "" : ", ") + JsonQuote(id) + ": " + JsonQuote(text);
                firstInfo = false;
            }
        } else if (ParseAdtl(c, entries)) {
            labels.insert(labels.end(), entries.begin(), entries.end());
        } else if (c.id == kFourCCCue) {
            cues = ParseCue(c);
        }
    }
    out += "}, \"cues\": [";
    for (size_t i = 0; i < cues.size(); ++i) {
        std::string label, note;
        for (const AdtlEntry& e : labels) {
            if (e.cue != cues[i].id)
                continue;
            if (e.id == ChunkId("labl") || (e.id == ChunkId("ltxt") && label.empty()))
                label = e.Text();
            else if (e.id == ChunkId("note"))
                note = e.Text();
        }
        out += std::string(i ? ", " : "") + "{\"id\": " + std::to_string(cues[i].id) +
               ", \"frame\": " + std::to_string(cues[i].sampleOffset) +
               ", \"label\": " + JsonQuote(label) + ", \"note\": " + JsonQuote(note) + "}";
    }
    return out + "]";
}

} // namespace

int PrintInfoJson(const std::vector<std::string>& files,
                  bool (*load)(CWaveFile& clip, const std::string& path), std::FILE* out)
{
    int status = kExitOk;
    bool first = true;
    std::fputs("[", out);
    for (const std::string& path : files) {
        CWaveFile clip;
        if (!load(clip, path)) {
            status = kExitFailed;
            continue;
        }
        const WaveFormat& wfx = clip.Format();
        const SampleLayout l = LayoutOf(wfx);
        const uint64_t frames = clip.DataSize() / wfx.nBlockAlign;
        std::fprintf(out,
                     "%s\n  {\"path\": %s, \"format_tag\": %u, \"coding\": \"%s\", "
                     "\"container_bits\": %u, \"valid_bits\": %u, \"rate\": %" PRIu32 ", "
                     "\"channels\": %u, \"block_align\": %u, \"frames\": %" PRIu64 ", "
                     "\"duration\": %.17g, \"data_size\": %" PRIu64 "%s}",
                     first ? "" : ",", JsonQuote(FullPath(path)).c_str(), unsigned(wfx.wFormatTag),
                     l.isFloat ? "float" : "pcm", unsigned(l.containerBytes * 8u),
                     unsigned(l.validBits), wfx.nSamplesPerSec, unsigned(wfx.nChannels),
                     unsigned(wfx.nBlockAlign), frames,
                     double(frames) / double(wfx.nSamplesPerSec), clip.DataSize(),
                     MetadataJson(path).c_str());
        first = false;
    }
    std::fputs(first ? "]\n" : "\n]\n", out);
    return status;
}

} // namespace kadrune::cli
