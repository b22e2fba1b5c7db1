// SPDX-License-Identifier: MIT
#include "InfoJson.h"

#include "wave/Chunks.h"
#include "wave/SampleFormat.h"

namespace kadrune::cli {

namespace {

void MetadataFields(const std::string& path, Json& fields)
{
    ChunkList list;
    if (!ScanChunks(path, list))
        return;
    Json chunks = Json::array();
    for (const ChunkList::Entry& e : list.layout)
        chunks.push_back({{"id", Utf8Lossy(FourCCText(e.id))},
                          {"size", e.size},
                          {"position", int64_t(e.offset) - int64_t(list.dataOffset)}});
    Json info = Json::object();
    std::vector<CuePoint> cues;
    std::vector<AdtlEntry> labels;
    for (const RiffChunk& c : list.chunks) {
        std::vector<std::pair<std::string, std::string>> texts;
        std::vector<AdtlEntry> entries;
        if (ParseInfo(c, texts)) {
            for (const auto& [id, text] : texts)
                info[Utf8Lossy(id)] = Utf8Lossy(text);
        } else if (ParseAdtl(c, entries)) {
            labels.insert(labels.end(), entries.begin(), entries.end());
        } else if (c.id == kFourCCCue) {
            cues = ParseCue(c);
        }
    }
    Json cueList = Json::array();
    for (const CuePoint& cue : cues) {
        std::string label, note;
        for (const AdtlEntry& e : labels) {
            if (e.cue != cue.id)
                continue;
            if (e.id == ChunkId("labl") || (e.id == ChunkId("ltxt") && label.empty()))
                label = e.Text();
            else if (e.id == ChunkId("note"))
                note = e.Text();
        }
        cueList.push_back({{"id", cue.id},
                           {"frame", cue.sampleOffset},
                           {"label", Utf8Lossy(label)},
                           {"note", Utf8Lossy(note)}});
    }
    fields["chunks"] = chunks;
    fields["info"] = info;
    fields["cues"] = cueList;
}

} // namespace

std::string TruncatedNote(const CWaveFile& clip)
{
    return "the file ends before its data chunk: " + std::to_string(clip.DataOnDisk()) +
           " bytes of the " + std::to_string(clip.DataSize()) + " it claims are there";
}

void InfoFields(const CWaveFile& clip, const std::string& path, Json& fields)
{
    const WaveFormat& wfx = clip.Format();
    const SampleLayout l = LayoutOf(wfx);
    // The data really there; a truncated file says so.
    const uint64_t frames = clip.DataOnDisk() / wfx.nBlockAlign;
    fields["format_tag"] = unsigned(wfx.wFormatTag);
    fields["coding"] = l.isFloat ? "float" : "pcm";
    fields["container_bits"] = unsigned(l.containerBytes * 8u);
    fields["valid_bits"] = unsigned(l.validBits);
    fields["rate"] = wfx.nSamplesPerSec;
    fields["channels"] = unsigned(wfx.nChannels);
    fields["block_align"] = unsigned(wfx.nBlockAlign);
    fields["frames"] = frames;
    fields["duration"] = double(frames) / double(wfx.nSamplesPerSec);
    fields["data_size"] = clip.DataOnDisk();
    if (clip.DataOnDisk() < clip.DataSize()) {
        fields["data_size_claimed"] = clip.DataSize();
        fields["data_note"] = TruncatedNote(clip);
    }
    MetadataFields(path, fields);
}

} // namespace kadrune::cli
