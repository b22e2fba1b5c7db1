// SPDX-License-Identifier: MIT
#include "Metadata.h"

#include <algorithm>
#include <map>
#include <set>

#include "platform/LittleEndian.h"
#include "wave/Convert.h"

namespace kadrune {

namespace {

// Checksums, peaks and peak envelopes of the old samples: a stale value is
// worse than none.
bool DescribesOldSamples(uint32_t id)
{
    return id == ChunkId("PEAK") || id == ChunkId("levl") || id == ChunkId("MD5 ");
}

constexpr size_t kBextTimeReference = 8 + 338;
constexpr size_t kBextVersion = 8 + 346;
constexpr size_t kBextLoudness = 8 + 412; // five int16 figures, 0x7FFF when unknown
constexpr size_t kBextHistory = 602;      // the coding history, in the content

bool Inside(uint64_t pos, FrameRegion r)
{
    return pos >= r.skip && pos <= r.skip + r.keep;
}

std::vector<uint8_t> Content(const RiffChunk& c)
{
    const uint8_t* from = c.bytes.data() + 8;
    return std::vector<uint8_t>(from, from + std::min<size_t>(c.size, c.bytes.size() - 8));
}

RiffChunk CueChunk(const std::vector<CuePoint>& points, bool afterData)
{
    std::vector<uint8_t> content(4 + 24 * points.size());
    PutLE32(content.data(), uint32_t(points.size()));
    for (size_t i = 0; i < points.size(); ++i) {
        uint8_t* r = content.data() + 4 + 24 * i;
        const CuePoint& p = points[i];
        const uint32_t v[6] = {p.id, p.position, p.chunk, p.chunkStart, p.blockStart, p.sampleOffset};
        for (int k = 0; k < 6; ++k)
            PutLE32(r + 4 * k, v[k]);
    }
    return MakeChunk(kFourCCCue, content, afterData);
}

RiffChunk AdtlChunk(const std::vector<AdtlEntry>& entries, bool afterData)
{
    std::vector<uint8_t> content(4);
    PutLE32(content.data(), ChunkId("adtl"));
    for (const AdtlEntry& e : entries)
        content.insert(content.end(), e.bytes.begin(), e.bytes.end());
    return MakeChunk(ChunkId("LIST"), content, afterData);
}

bool PointsIntoSamples(const RiffChunk& c)
{
    return c.id == kFourCCCue || c.id == ChunkId("smpl") || c.id == ChunkId("bext") ||
           c.id == ChunkId("plst") || ListType(c) == ChunkId("adtl");
}

bool NamesCue(const AdtlEntry& e)
{
    return e.id == ChunkId("labl") || e.id == ChunkId("note") || e.id == ChunkId("ltxt");
}

// Points in the region, moved to the output's start; the ids kept.
std::vector<CuePoint> MovePoints(const std::vector<CuePoint>& points, FrameRegion r,
                                 std::set<uint32_t>& kept)
{
    std::vector<CuePoint> out;
    for (CuePoint p : points) {
        if (!Inside(p.sampleOffset, r))
            continue;
        p.sampleOffset -= uint32_t(r.skip);
        p.position = p.position >= r.skip ? p.position - uint32_t(r.skip) : 0;
        kept.insert(p.id);
        out.push_back(p);
    }
    return out;
}

// Labels of kept points; an ltxt region ends where the output does.
std::vector<AdtlEntry> KeepLabels(std::vector<AdtlEntry> entries,
                                  const std::vector<CuePoint>& moved,
                                  const std::set<uint32_t>& kept, FrameRegion r)
{
    std::vector<AdtlEntry> out;
    for (AdtlEntry& e : entries) {
        if (NamesCue(e) && !kept.count(e.cue))
            continue;
        if (e.id == ChunkId("ltxt") && e.bytes.size() >= 16) {
            for (const CuePoint& p : moved)
                if (p.id == e.cue) {
                    const uint64_t room = r.keep - std::min<uint64_t>(p.sampleOffset, r.keep);
                    const uint32_t len = GetLE32(e.bytes.data() + 12);
                    if (len > room)
                        PutLE32(e.bytes.data() + 12, uint32_t(room));
                }
        }
        out.push_back(std::move(e));
    }
    return out;
}

bool FollowSmpl(RiffChunk& c, FrameRegion r)
{
    std::vector<uint8_t> content = Content(c);
    if (content.size() < 36)
        return true;
    const uint32_t n = std::min<uint32_t>(GetLE32(content.data() + 28), uint32_t((content.size() - 36) / 24));
    std::vector<uint8_t> out(content.begin(), content.begin() + 36);
    uint32_t kept = 0;
    for (uint32_t i = 0; i < n; ++i) {
        std::vector<uint8_t> loop(content.begin() + 36 + 24 * i, content.begin() + 60 + 24 * i);
        const uint32_t start = GetLE32(loop.data() + 8), end = GetLE32(loop.data() + 12);
        // The end is the loop's last frame.
        if (start < r.skip || end < start || end >= r.skip + r.keep)
            continue;
        PutLE32(loop.data() + 8, uint32_t(start - r.skip));
        PutLE32(loop.data() + 12, uint32_t(end - r.skip));
        out.insert(out.end(), loop.begin(), loop.end());
        ++kept;
    }
    out.insert(out.end(), content.begin() + 36 + 24 * n, content.end());
    PutLE32(out.data() + 28, kept);
    c = MakeChunk(c.id, out, c.afterData);
    return true;
}

void FollowBext(RiffChunk& c, FrameRegion r, bool samplesChanged)
{
    if (c.bytes.size() < kBextTimeReference + 8)
        return;
    uint8_t* t = c.bytes.data() + kBextTimeReference;
    uint64_t ref = uint64_t(GetLE32(t)) | uint64_t(GetLE32(t + 4)) << 32;
    ref += r.skip;
    PutLE32(t, uint32_t(ref));
    PutLE32(t + 4, uint32_t(ref >> 32));
    if (samplesChanged && c.bytes.size() >= kBextLoudness + 10 &&
        (c.bytes[kBextVersion] | c.bytes[kBextVersion + 1] << 8) >= 2)
        for (size_t i = 0; i < 5; ++i) {
            c.bytes[kBextLoudness + 2 * i] = 0xFF;
            c.bytes[kBextLoudness + 2 * i + 1] = 0x7F;
        }
}

void FollowPlaylist(RiffChunk& c, const std::set<uint32_t>& kept)
{
    std::vector<uint8_t> content = Content(c);
    if (content.size() < 4)
        return;
    const uint32_t n = std::min<uint32_t>(GetLE32(content.data()), uint32_t((content.size() - 4) / 12));
    std::vector<uint8_t> out(4);
    uint32_t left = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* s = content.data() + 4 + 12 * i;
        if (!kept.count(GetLE32(s)))
            continue;
        out.insert(out.end(), s, s + 12);
        ++left;
    }
    if (left == n)
        return;
    PutLE32(out.data(), left);
    c = MakeChunk(c.id, out, c.afterData);
}


uint32_t Scale32(uint32_t frames, const RateChange& rc)
{
    return uint32_t(std::min<uint64_t>(ConvertedFrames(frames, rc.from, rc.to), UINT32_MAX));
}

void ScaleSmpl(RiffChunk& c, const RateChange& rc)
{
    std::vector<uint8_t> content = Content(c);
    if (content.size() < 36)
        return;
    // The sample period in nanoseconds.
    PutLE32(content.data() + 8, uint32_t((1000000000ull + rc.to / 2) / rc.to));
    const uint32_t n = std::min<uint32_t>(GetLE32(content.data() + 28), uint32_t((content.size() - 36) / 24));
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t* loop = content.data() + 36 + 24 * i;
        const uint32_t start = GetLE32(loop + 8), end = GetLE32(loop + 12);
        // The end is the loop's last frame.
        const uint32_t scaledEnd = Scale32(end + 1, rc);
        PutLE32(loop + 8, Scale32(start, rc));
        PutLE32(loop + 12, scaledEnd > 0 ? scaledEnd - 1 : 0);
    }
    c = MakeChunk(c.id, content, c.afterData);
}

std::string SourceHistoryLine(const WaveFormat& wfx)
{
    std::string line = CodingHistoryLine(wfx, DitherMode::None, false);
    // The source's own line, as the BWF convention begins a history.
    const size_t t = line.find(",T=");
    return line.substr(0, t) + "\r\n";
}

void ScaleBext(RiffChunk& c, const RateChange& rc)
{
    if (c.bytes.size() < kBextTimeReference + 8)
        return;
    uint8_t* t = c.bytes.data() + kBextTimeReference;
    const uint64_t ref = uint64_t(GetLE32(t)) | uint64_t(GetLE32(t + 4)) << 32;
    const uint64_t scaled = ConvertedFrames(ref, rc.from, rc.to);
    PutLE32(t, uint32_t(scaled));
    PutLE32(t + 4, uint32_t(scaled >> 32));
    std::vector<uint8_t> content = Content(c);
    if (content.size() < kBextHistory)
        return;
    // The coding history ends at the first NUL, if any.
    size_t end = kBextHistory;
    while (end < content.size() && content[end] != 0)
        ++end;
    std::string add;
    if (end == kBextHistory)
        add = SourceHistoryLine(*rc.source);
    else if (end >= 2 && !(content[end - 2] == '\r' && content[end - 1] == '\n'))
        add = "\r\n";
    add += rc.history;
    content.resize(end);
    content.insert(content.end(), add.begin(), add.end());
    c = MakeChunk(c.id, content, c.afterData);
}

} // namespace

FrameRegion RegionOf(const CWaveFile& clip)
{
    return RegionOf(clip.Snapshot());
}

FrameRegion RegionOf(const ClipSnapshot& clip)
{
    const uint64_t align = clip.id.wfx.nBlockAlign ? clip.id.wfx.nBlockAlign : 1;
    return {clip.edits.skipIn / align, clip.RegionLength() / align};
}

std::vector<RiffChunk> FollowRegion(std::vector<RiffChunk> chunks, FrameRegion region,
                                    bool samplesChanged)
{
    std::set<uint32_t> kept;
    bool hadCue = false;
    std::vector<RiffChunk> out;
    for (RiffChunk& c : chunks) {
        if (DescribesOldSamples(c.id))
            continue;
        // Too big to read and follow: kept only when nothing in it points
        // into the samples.
        if (c.ByOffset()) {
            if (!PointsIntoSamples(c))
                out.push_back(std::move(c));
            continue;
        }
        if (c.id == kFourCCCue) {
            const std::vector<CuePoint> points = ParseCue(c);
            const std::vector<CuePoint> moved = MovePoints(points, region, kept);
            hadCue = true;
            if (moved.empty() && !points.empty())
                continue;
            if (region.skip || moved.size() != points.size())
                c = CueChunk(moved, c.afterData);
        } else if (c.id == ChunkId("smpl")) {
            FollowSmpl(c, region);
        } else if (c.id == ChunkId("bext")) {
            FollowBext(c, region, samplesChanged);
        }
        out.push_back(std::move(c));
    }
    // Labels and playlists follow the points they name.
    if (!hadCue)
        return out;
    std::vector<CuePoint> moved;
    for (const RiffChunk& c : out)
        if (c.id == kFourCCCue)
            moved = ParseCue(c);
    std::vector<RiffChunk> result;
    for (RiffChunk& c : out) {
        std::vector<AdtlEntry> entries;
        if (ParseAdtl(c, entries)) {
            const size_t before = entries.size();
            bool ltxt = false;
            for (const AdtlEntry& e : entries)
                ltxt = ltxt || e.id == ChunkId("ltxt");
            entries = KeepLabels(std::move(entries), moved, kept, region);
            if (entries.empty())
                continue;
            if (entries.size() != before || ltxt)
                c = AdtlChunk(entries, c.afterData);
        } else if (c.id == ChunkId("plst")) {
            FollowPlaylist(c, kept);
        }
        result.push_back(std::move(c));
    }
    return result;
}

RateChange RateChangeOf(const WaveFormat& from, const WaveFormat& to, DitherMode dither)
{
    return {from.nSamplesPerSec, to.nSamplesPerSec, &from,
            CodingHistoryLine(to, dither, NeedsDither(from, to))};
}

std::vector<RiffChunk> FollowRate(std::vector<RiffChunk> chunks, const RateChange& rc)
{
    const bool rate = rc.from != rc.to;
    for (RiffChunk& c : chunks) {
        if (c.ByOffset())
            continue;
        if (c.id == kFourCCCue && rate) {
            std::vector<CuePoint> points = ParseCue(c);
            for (CuePoint& p : points) {
                p.position = Scale32(p.position, rc);
                p.sampleOffset = Scale32(p.sampleOffset, rc);
            }
            c = CueChunk(points, c.afterData);
        } else if (c.id == ChunkId("smpl") && rate) {
            ScaleSmpl(c, rc);
        } else if (c.id == ChunkId("bext")) {
            ScaleBext(c, rc);
        } else if (rate) {
            std::vector<AdtlEntry> entries;
            if (ParseAdtl(c, entries)) {
                bool ltxt = false;
                for (AdtlEntry& e : entries)
                    if (e.id == ChunkId("ltxt") && e.bytes.size() >= 16) {
                        PutLE32(e.bytes.data() + 12, Scale32(GetLE32(e.bytes.data() + 12), rc));
                        ltxt = true;
                    }
                if (ltxt)
                    c = AdtlChunk(entries, c.afterData);
            }
        }
    }
    return chunks;
}

OutputChunks Serialize(const std::vector<RiffChunk>& chunks)
{
    OutputChunks out;
    for (const RiffChunk& c : chunks) {
        std::vector<uint8_t>& to = c.afterData ? out.after : out.before;
        if (c.ByOffset())
            (c.afterData ? out.copiedAfter : out.copiedBefore).push_back({to.size(), c.file, c.offset, c.length});
        else
            to.insert(to.end(), c.bytes.begin(), c.bytes.end());
    }
    return out;
}

void PrepareMetadata(const CWaveFile& source, CWaveWriter& out, const CRiffFile* file)
{
    PrepareMetadata(source.Snapshot(), out, file);
}

void PrepareMetadata(const ClipSnapshot& source, CWaveWriter& out, const CRiffFile* file)
{
    ChunkList list;
    if (!(file ? ScanChunksOf(*file, source.id.path, list) : ScanChunks(source.id.path, list)))
        return;
    // Loudness figures describe the whole file's samples: a trim changes
    // them as much as a level does.
    const bool changed = source.edits.HasEdits();
    std::vector<RiffChunk> chunks = FollowRegion(std::move(list.chunks), RegionOf(source), changed);
    if (Converts(source.id.wfx, out.m_wfx))
        chunks = FollowRate(std::move(chunks), RateChangeOf(source.id.wfx, out.m_wfx,
                                                            source.edits.target.dither));
    out.m_chunks = Serialize(chunks);
}

Result RefuseEmptyRegion(const CWaveFile& clip)
{
    return RefuseEmptyRegion(clip.Path());
}

Result RefuseEmptyRegion(const std::string& path)
{
    return Result::Fail(Status::EmptyRegion, "the trims leave no samples").About(path);
}

} // namespace kadrune

namespace kadrune {

namespace {

std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

AdtlEntry Label(uint32_t cue, const std::string& text)
{
    std::vector<uint8_t> content(4 + text.size() + 1, 0);
    PutLE32(content.data(), cue);
    std::copy(text.begin(), text.end(), content.begin() + 4);
    return {ChunkId("labl"), cue, MakeChunk(ChunkId("labl"), content, false).bytes};
}

// One clip's points and labels, for its region, at frame `start` of the output.
struct Markers {
    std::vector<CuePoint> points;
    std::vector<AdtlEntry> labels;
};

Markers ClipMarkers(const std::vector<RiffChunk>& followed)
{
    Markers m;
    for (const RiffChunk& c : followed) {
        std::vector<AdtlEntry> entries;
        if (c.id == kFourCCCue)
            m.points = ParseCue(c);
        else if (ParseAdtl(c, entries))
            for (AdtlEntry& e : entries)
                if (NamesCue(e) && e.bytes.size() >= 12)
                    m.labels.push_back(std::move(e));
    }
    return m;
}

} // namespace

void PrepareJoinMetadata(const std::vector<CWaveFile*>& clips, CWaveWriter& out, DitherMode dither)
{
    std::vector<RiffChunk> base;
    std::vector<CuePoint> points;
    std::vector<AdtlEntry> labels;
    uint32_t nextId = 1;
    uint64_t start = 0;
    for (size_t i = 0; i < clips.size(); ++i) {
        const CWaveFile& clip = *clips[i];
        ChunkList list;
        std::vector<RiffChunk> followed;
        const FrameRegion region = RegionOf(clip);
        if (ScanChunks(clip.Path(), list))
            followed = FollowRegion(std::move(list.chunks), region, true);
        // Each clip's markers at the output's rate.
        const bool converts = Converts(clip.Format(), out.m_wfx);
        if (converts)
            followed = FollowRate(std::move(followed), RateChangeOf(clip.Format(), out.m_wfx, dither));
        const uint64_t kept = ConvertedFrames(region.keep, clip.Format().nSamplesPerSec,
                                              out.m_wfx.nSamplesPerSec);
        Markers m = ClipMarkers(followed);
        if (i == 0) {
            // The first clip's ids stay: its smpl loops name them.
            base = std::move(followed);
            for (const CuePoint& p : m.points)
                nextId = std::max(nextId, p.id + 1);
            points = m.points;
            labels = std::move(m.labels);
        } else {
            std::map<uint32_t, uint32_t> ids;
            for (CuePoint p : m.points) {
                ids[p.id] = nextId;
                p.id = nextId++;
                p.position += uint32_t(start);
                p.sampleOffset += uint32_t(start);
                points.push_back(p);
            }
            for (AdtlEntry& e : m.labels) {
                if (!ids.count(e.cue))
                    continue;
                e.cue = ids[e.cue];
                PutLE32(e.bytes.data() + 8, e.cue);
                labels.push_back(std::move(e));
            }
        }
        if (kept == 0)
            continue;
        CuePoint seam;
        seam.id = nextId++;
        seam.position = seam.sampleOffset = uint32_t(start);
        seam.chunk = kFourCCData;
        points.push_back(seam);
        labels.push_back(Label(seam.id, BaseName(clip.Path())));
        start += kept;
    }
    std::stable_sort(points.begin(), points.end(),
                     [](const CuePoint& a, const CuePoint& b) { return a.sampleOffset < b.sampleOffset; });
    // The merged markers take the place of the first clip's, or follow the data.
    bool cuePlaced = false, labelsPlaced = false;
    std::vector<RiffChunk> chunks;
    for (RiffChunk& c : base) {
        std::vector<AdtlEntry> entries;
        if (c.id == kFourCCCue) {
            c = CueChunk(points, c.afterData);
            cuePlaced = true;
        } else if (ParseAdtl(c, entries)) {
            if (labelsPlaced)
                continue;
            std::vector<AdtlEntry> other;
            for (AdtlEntry& e : entries)
                if (!NamesCue(e))
                    other.push_back(std::move(e));
            other.insert(other.end(), labels.begin(), labels.end());
            c = AdtlChunk(other, c.afterData);
            labelsPlaced = true;
        }
        chunks.push_back(std::move(c));
    }
    if (!cuePlaced)
        chunks.push_back(CueChunk(points, true));
    if (!labelsPlaced)
        chunks.push_back(AdtlChunk(labels, true));
    out.m_chunks = Serialize(chunks);
}

} // namespace kadrune
