// SPDX-License-Identifier: MIT
#include "Apply.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/Commands.h"
#include "cli/EditsCsv.h"
#include "cli/Errors.h"
#include "cli/Json.h"
#include "cli/Report.h"
#include "cli/Shards.h"
#include "cli/Signals.h"
#include "cli/Texts.h"
#include "jobs/FileGuard.h"
#include "jobs/Jobs.h"
#include "jobs/Messages.h"
#include "jobs/Metadata.h"
#include "platform/Console.h"
#include "jobs/OutputFile.h"
#include "wave/Convert.h"

namespace kadrune::cli {

namespace fs = std::filesystem;
using session::FileIdentity;

namespace texts_apply {
constexpr const char* kAlready = "already applied";
constexpr const char* kChanged = "changed since the session was written";
constexpr const char* kEditsChanged = "edits changed since it was applied";
constexpr const char* kNotInSession = "not in the session";
} // namespace texts_apply

namespace {

// One file to apply.
struct Item {
    std::string path;                    // usable path
    std::string key;                     // as a session below its folder names it
    std::optional<FileIdentity> listed;  // from a session; a CSV lists none
    std::optional<session::FileEdits> sessionEdits;
    Edits csvEdits;
    bool outside = false; // a CSV's file outside the CSV's folder
};

// The edits as the journal's digest covers them: what was asked, in the
// session's or the CSV's own units, not what they came to on this file.
std::string CanonicalEdits(const Item& it)
{
    std::string t;
    auto add = [&](const char* k, const std::string& v) { t.append(k).append("=").append(v).append(";"); };
    if (it.sessionEdits) {
        const session::FileEdits& e = *it.sessionEdits;
        t = "session;";
        add("level", std::to_string(e.level));
        add("fade_in", std::to_string(e.fadeIn));
        add("fade_out", std::to_string(e.fadeOut));
        add("skip_in", std::to_string(e.skipInFrames));
        add("skip_out", std::to_string(e.skipOutFrames));
        add("smooth", e.smoothFades ? "1" : "0");
        return t;
    }
    const Edits& e = it.csvEdits;
    auto pos = [](const std::optional<Position>& p) {
        if (!p)
            return std::string("-");
        std::string v = std::to_string(p->whole);
        if (p->seconds)
            v += "." + std::string(size_t(p->fractionDigits), '0') + "s";
        if (p->seconds && p->fractionDigits) {
            const std::string f = std::to_string(p->fraction);
            v.replace(v.size() - 1 - f.size(), f.size(), f);
        }
        return v;
    };
    auto opt = [](const std::optional<int32_t>& v) { return v ? std::to_string(*v) : std::string("-"); };
    t = "csv;";
    add("level", opt(e.level));
    add("fade_in", opt(e.fadeIn));
    add("fade_out", opt(e.fadeOut));
    add("skip_in", pos(e.skipIn));
    add("skip_out", pos(e.skipOut));
    return t;
}

std::string BaseName(const std::string& path)
{
    return fs::path(path).filename().string();
}

// The values index CApply::m_counts, so a new one needs a larger array there as well as a name in
// ActionName.
enum class Action { Apply, Applied, Already, Unchanged, Refused, Failed };

const char* ActionName(Action a, bool dryRun)
{
    switch (a) {
    case Action::Apply:
        return dryRun ? "would apply" : "apply";
    case Action::Applied:
        return "applied";
    case Action::Already:
        return texts_apply::kAlready;
    case Action::Unchanged:
        return "unchanged";
    case Action::Refused:
        return "refused";
    case Action::Failed:
        return "failed";
    }
    return "";
}

struct Outcome {
    Action action = Action::Failed;
    std::string error;
    std::string reason;
    bool recovered = false; // applied, its done line missing: noted now
};

// Sets a session's edits on a validated clip: trims in frames, then level and
// fades. The one place that writes the clip's members.
void SetSessionEdits(CWaveFile& clip, const session::FileEdits& e)
{
    const uint64_t size = clip.DataSize();
    const uint64_t align = clip.Format().nBlockAlign ? clip.Format().nBlockAlign : 1;
    auto bytes = [&](uint64_t frames) { return frames >= size / align ? size : frames * align; };
    if (e.skipInFrames)
        clip.SetSkipIn(bytes(e.skipInFrames));
    if (e.skipOutFrames)
        clip.SetSkipOutAt(size - bytes(e.skipOutFrames));
    clip.SetLevel(e.level);
    clip.SetFeedIn(e.fadeIn);
    clip.SetFeedOut(e.fadeOut);
    clip.SetSmoothFades(e.smoothFades);
    // Checked (CheckConversion) before it is set.
    clip.SetTarget(e.target);
}

// How a file's identity differs from a journal's fact, in a few words.
std::string ChangeFrom(const CJournalIndex::Fact& f, const FileIdentity& now)
{
    if (f.size != now.size)
        return "size " + std::to_string(f.size) + " -> " + std::to_string(now.size) + " bytes";
    return f.mtimeNs == now.mtimeNs ? "content differs" : "modified at another time";
}

// The test seam between a file's read and its lock: with
// KADRUNE_TEST_HOLD=PATH, the run stops before it locks PATH until the FIFO
// PATH.hold has been opened by a reader (it got there) and then by a writer,
// which lets it go on by closing it. Once a run.
void HoldForTest(const std::string& path)
{
    static const char* hold = std::getenv("KADRUNE_TEST_HOLD");
    static std::atomic<bool> held{false};
    if (!hold || path != hold || held.exchange(true))
        return;
    os::WaitAtFifo(path + ".hold");
}

class CApply {
public:
    CApply(const BatchOptions& opts, const std::string& sessionPath)
        : m_opts(opts), m_sessionDir(session::SessionDir(sessionPath)),
          m_index(JournalBase(sessionPath, opts))
    {
    }

    std::vector<Item> items;
    CJournalWriter journal;

    int Run(IProgress& progress, CTermProgress* bar)
    {
        m_index.Refresh(true);
        std::vector<std::string> paths;
        for (const Item& it : items)
            paths.push_back(it.path);
        m_out = std::make_unique<COrderedOutput>(items.size());
        m_saved.assign(items.size(), 0);
        const unsigned jobs = m_opts.jobs ? m_opts.jobs : CoreCount();
        if (m_opts.outputDir.empty() && !m_opts.dryRun) {
            RunFileRuns(paths, jobs, 64, bar, progress, [&](const FileRun& run, IProgress& inner) {
                InPlace(run, inner);
            });
        } else {
            RunFiles(paths, jobs, bar, progress, [&](size_t i, IProgress& inner) { OneFile(i, inner); });
        }
        if (journal.IsOpen() && !journal.Flush())
            ReportError(m_journalPath, "the journal cannot be written", ErrnoText(errno));
        Summarize();
        return m_counts[int(Action::Failed)] || m_counts[int(Action::Refused)] ? kExitFailed : kExitOk;
    }

    void SetJournalPath(std::string p) { m_journalPath = std::move(p); }

private:
    // After an interrupt too, then with the files never begun.
    void Summarize()
    {
        const size_t done = m_counts[int(m_opts.dryRun ? Action::Apply : Action::Applied)].load();
        const size_t already = m_counts[int(Action::Already)].load();
        const size_t unchanged = m_counts[int(Action::Unchanged)].load();
        const size_t failed = m_counts[int(Action::Failed)].load() + m_counts[int(Action::Refused)].load();
        char text[200];
        std::snprintf(text, sizeof text,
                      CliText(m_opts.dryRun ? texts::kCliSummaryApplyDryRun : texts::kCliSummaryApply),
                      done, already, unchanged, failed);
        std::string line = text;
        Json numbers = Json::object();
        numbers[m_opts.dryRun ? "to_apply" : "applied"] = done;
        numbers["already_applied"] = already;
        numbers["unchanged"] = unchanged;
        numbers["failed"] = failed;
        if (CaughtSignal()) {
            const size_t untouched = items.size() - std::min(items.size(), done + already + unchanged + failed);
            std::snprintf(text, sizeof text, CliText(texts::kCliSummaryUntouched), untouched);
            line += text;
            numbers["untouched"] = untouched;
        }
        std::vector<std::string> saved;
        for (size_t i = 0; i < items.size(); ++i)
            if (m_saved[i])
                saved.push_back(items[i].key);
        PrintBatchSummary(m_opts, line, numbers, saved);
    }

    std::string Target(const Item& it) const
    {
        return m_opts.outputDir.empty() ? it.path : m_opts.outputDir + "/" + BaseName(it.path);
    }
    // Used both to write records and to look them up. The two must agree, or a later run would not
    // find what this one noted.
    std::string TargetKey(const Item& it) const { return session::StoredPath(Target(it), m_sessionDir); }

    // What every journal knows of the file whose identity is `written`: read
    // now, new journals looked for only when the known ones tell nothing.
    std::optional<CJournalIndex::Fact> Noted(const Item& it, const FileIdentity& written,
                                             std::vector<CJournalIndex::Fact>& facts)
    {
        const std::string target = TargetKey(it);
        for (bool rescan : {false, true}) {
            m_index.Refresh(rescan);
            facts = m_index.Find(it.key, target);
            std::optional<CJournalIndex::Fact> found;
            for (const CJournalIndex::Fact& f : facts)
                if (SameIdentity(f, written) && (!found || f.done))
                    found = f;
            if (found)
                return found;
        }
        return std::nullopt;
    }

    // The decision on one file, taken from its identity now (under its lock
    // when it is replaced in place) and everything the journals say.
    Outcome Decide(const Item& it, const FileIdentity& now)
    {
        const std::string digest = EditsDigest(CanonicalEdits(it));
        std::vector<CJournalIndex::Fact> facts;
        auto judge = [&](const std::optional<CJournalIndex::Fact>& f) -> Outcome {
            if (f->hasEdits && std::memcmp(f->edits.data(), HexPrefixOf(digest).data(), 16) != 0)
                return {Action::Refused, texts_apply::kEditsChanged, {}};
            return {Action::Already, {}, {}, !f->done};
        };
        if (!m_opts.outputDir.empty()) {
            // The source stays; its output is what was applied.
            if (it.listed && *it.listed != now)
                return {Action::Refused, texts_apply::kChanged, session::IdentityChange(*it.listed, now)};
            FileIdentity target;
            if (!session::ComputeIdentity(Target(it), target, nullptr))
                return {Action::Apply, {}, {}};
            if (auto f = Noted(it, target, facts))
                return judge(f);
            if (facts.empty())
                return {Action::Apply, {}, {}};
            return {Action::Refused, texts_apply::kChanged,
                    "its output changed since it was applied: " + ChangeFrom(facts.back(), target)};
        }
        // Exactly as listed: not applied yet (an applied file has a new
        // identity), even where a journal names an earlier session's apply.
        if (it.listed && *it.listed == now)
            return {Action::Apply, {}, {}};
        if (auto f = Noted(it, now, facts))
            return judge(f);
        // Still as an attempt found it before it was cut short: never replaced.
        const bool untouched = std::any_of(facts.begin(), facts.end(),
                                           [&](const auto& f) { return SameAsBefore(f, now); });
        if (!it.listed && untouched)
            return {Action::Apply, {}, {}};
        if (!facts.empty())
            return {Action::Refused, texts_apply::kChanged,
                    "changed since it was applied: " + ChangeFrom(facts.back(), now)};
        if (it.listed)
            return {Action::Refused, texts_apply::kChanged, session::IdentityChange(*it.listed, now)};
        return {Action::Apply, {}, {}};
    }

    static std::array<uint8_t, 16> HexPrefixOf(const std::string& hex)
    {
        std::array<uint8_t, 16> out{};
        auto nibble = [](char c) { return uint8_t(c >= 'a' ? c - 'a' + 10 : c - '0'); };
        for (size_t i = 0; i < 16 && 2 * i + 1 < hex.size(); ++i)
            out[i] = uint8_t(nibble(hex[2 * i]) << 4 | nibble(hex[2 * i + 1]));
        return out;
    }

    // Loads the file and sets its edits; false (reported) when it is not a WAV file.
    bool LoadEdited(CWaveFile& clip, const Item& it, IProgress& p, std::string& why)
    {
        if (!clip.SetFile(it.path)) {
            why = NotWaveMessage(it.path, clip);
            return false;
        }
        // A delivery format this file cannot take is refused before anything is written.
        const TargetFormat target = it.sessionEdits ? it.sessionEdits->target : it.csvEdits.Target();
        if (Result c = CheckConversion(clip.Format(), target); !c) {
            why = ExplainedFailureMessage(Job::Save, c);
            return false;
        }
        if (it.sessionEdits) {
            SetSessionEdits(clip, *it.sessionEdits);
            return true;
        }
        if (ApplyEdits(clip, it.csvEdits, p))
            return true;
        why = NotWaveMessage(it.path, clip);
        return false;
    }

    JournalRecord Record(const Item& it, bool done, const FileIdentity& id) const
    {
        JournalRecord r;
        r.file = it.key;
        r.target = TargetKey(it);
        r.done = done;
        r.identity = id;
        r.edits = EditsDigest(CanonicalEdits(it));
        return r;
    }

    // Notes the target's new identity in the journal (after its rename and
    // its folder's flush).
    void Done(size_t i, Action action, const FileIdentity* written = nullptr)
    {
        const Item& it = items[i];
        FileIdentity id;
        std::string why;
        if (written)
            id = *written;
        else if (!session::ComputeIdentity(Target(it), id, &why))
            return Finish(i, {Action::Failed, "written, but not noted in the journal", why});
        if (!journal.Append(JournalLine(Record(it, true, id)), false))
            return Finish(i, {Action::Failed, "written, but not noted in the journal", ErrnoText(errno)});
        Finish(i, {action, {}, {}});
    }

    void Finish(size_t i, const Outcome& o)
    {
        const Item& it = items[i];
        ++m_counts[int(o.action)];
        if (o.action == Action::Applied)
            m_saved[i] = 1;
        const bool failed = o.action == Action::Refused || o.action == Action::Failed;
        if (failed && !m_opts.json) {
            if (o.reason.empty())
                ReportError(it.path, o.error.c_str());
            else
                ReportError(it.path, o.error.c_str(), o.reason);
        } else if (o.action == Action::Already && !m_opts.json && !m_opts.quiet && !m_opts.dryRun) {
            ReportError(it.path, texts_apply::kAlready);
        }
        std::string line;
        if (m_opts.json) {
            CJsonRecord rec(it.key);
            if (failed)
                rec.Fail(o.error + (o.reason.empty() ? std::string() : "\n" + o.reason));
            // The session's names are relative to its folder, not to ours.
            rec.Name("path", it.path);
            rec.Fields()["action"] = ActionName(o.action, m_opts.dryRun);
            rec.Name("target", Target(it));
            line = rec.Line();
        } else if (m_opts.dryRun) {
            line = std::string(ActionName(o.action, true)) + "\t" + Target(it) + "\n";
        }
        m_out->Set(i, std::move(line));
    }

    void Interrupted(size_t i) { m_out->Set(i, {}); }

    void ReportJobFailure(size_t i, Result r)
    {
        // The command's one line tells of an interrupt.
        if (CaughtSignal())
            return Interrupted(i);
        r = AsInterrupted(std::move(r));
        FailureParts parts = FailureMessageParts(Job::Save, r);
        Finish(i, {Action::Failed, std::move(parts.text), std::move(parts.reason)});
    }

    Outcome Failed(const std::string& message)
    {
        FailureParts parts = SplitMessage(message);
        return {Action::Failed, std::move(parts.text), std::move(parts.reason)};
    }
    Outcome Failed(const Result& r)
    {
        FailureParts parts = FailureMessageParts(Job::Save, r);
        return {Action::Failed, std::move(parts.text), std::move(parts.reason)};
    }

    // In place: a run of files saved by one batch job. Each file's decision
    // is taken under its lock; its begin line, with the identity its new
    // content has, is on disk before the job renames it.
    void InPlace(const FileRun& run, IProgress& inner)
    {
        CStopOnSignal p(inner);
        std::vector<size_t> todo = run.indices;
        // A file another job holds, or replaced between its read and its
        // lock, is tried again once that job is through with it; its
        // decision is then taken on what that job left.
        for (unsigned round = 0; !todo.empty(); ++round) {
            if (round)
                usleep(useconds_t(std::min(round, 20u) * 20000));
            todo = SaveRound(todo, run, p, round == 0, round + 1 < kRounds);
        }
    }

    static constexpr unsigned kRounds = 50;

    std::vector<size_t> SaveRound(const std::vector<size_t>& indices, const FileRun& run, IProgress& p,
                                  bool first, bool mayRetry)
    {
        struct Pending {
            size_t index;
            std::unique_ptr<CWaveFile> clip;
            FileIdentity before, after;
            std::optional<Outcome> decided;
            bool reached = false; // its lock was taken and the file checked
        };
        std::vector<Pending> pending;
        std::vector<CWaveFile*> clips;
        std::vector<size_t> retry;
        for (size_t i : indices) {
            if (CaughtSignal()) {
                Interrupted(i);
                continue;
            }
            if (first)
                run.begun(i);
            auto clip = std::make_unique<CWaveFile>();
            std::string why;
            if (!LoadEdited(*clip, items[i], p, why)) {
                Finish(i, Failed(why));
            } else if (!clip->HasEdits()) {
                // Nothing to write: noted as it stands, nothing locked.
                FileIdentity now;
                Outcome o = session::ComputeIdentity(items[i].path, now, &why)
                                ? Decide(items[i], now)
                                : Outcome{Action::Failed, "cannot be read", why};
                if (o.action == Action::Apply || o.recovered)
                    Done(i, o.action == Action::Apply ? Action::Unchanged : Action::Already, &now);
                else
                    Finish(i, o);
            } else {
                clips.push_back(clip.get());
                pending.push_back({i, std::move(clip), {}, {}, {}, false});
                continue;
            }
            run.done(i);
        }
        if (clips.empty())
            return retry;
        BatchReport report;
        report.onBegin = [&](size_t k) { HoldForTest(items[pending[k].index].path); };
        report.onLocked = [&](size_t k, int fd) {
            Pending& w = pending[k];
            w.reached = true;
            if (Result r = session::ComputeIdentityOf(fd, items[w.index].path, w.before); !r)
                w.decided = Outcome{Action::Failed, "cannot be read", r.Reason()};
            else if (Outcome o = Decide(items[w.index], w.before); o.action != Action::Apply)
                w.decided = o;
            if (!w.decided)
                return Result::Success();
            // What a killed run left beside a file applied since goes now.
            if (w.decided->action == Action::Already)
                RemoveStaleTemp(ResolveLinks(items[w.index].path));
            return Result::Fail(Status::NothingSelected);
        };
        report.onWritten = [&](size_t k, int fd, const std::string& temp) {
            Pending& w = pending[k];
            std::string why;
            // The writer's descriptor may be write-only: the file is read
            // through its name, checked to be the one written.
            struct stat written, read;
            const int rfd = open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
            Result r = rfd < 0 ? Result::Errno(Status::WriteFailed, errno, Op::Open, temp)
                       : fstat(fd, &written) != 0 || fstat(rfd, &read) != 0
                           ? Result::Errno(Status::WriteFailed, errno, Op::Stat, temp)
                       : written.st_dev != read.st_dev || written.st_ino != read.st_ino
                           ? Result::Fail(Status::Changed, "the temporary file was replaced").About(temp)
                           : session::ComputeIdentityOf(rfd, temp, w.after);
            if (rfd >= 0)
                close(rfd);
            if (!r)
                return r;
            JournalRecord line = Record(items[w.index], false, w.before);
            line.newIdentity = w.after;
            line.hasNew = true;
            line.dataBytes = w.clip->RegionLength();
            if (!journal.Append(JournalLine(line), false))
                return Result::Errno(Status::WriteFailed, errno, Op::Write, m_journalPath);
            return Result::Success();
        };
        report.beforeRenames = [&] {
            return journal.Flush() ? Result::Success()
                                   : Result::Errno(Status::WriteFailed, errno, Op::Sync, m_journalPath);
        };
        report.onDone = [&](size_t k, const Result& r) {
            Pending& w = pending[k];
            if (w.decided) {
                if (w.decided->recovered)
                    Done(w.index, Action::Already, &w.before);
                else
                    Finish(w.index, *w.decided);
            } else if (r) {
                Done(w.index, Action::Applied, &w.after);
            } else if (mayRetry && !CaughtSignal() &&
                       (r.status == Status::InUse || (r.status == Status::Changed && !w.reached))) {
                retry.push_back(w.index);
                w.clip.reset();
                return;
            } else {
                ReportJobFailure(w.index, r);
            }
            run.done(w.index);
            w.clip.reset();
        };
        RunSaveBatch(clips, p, report);
        return retry;
    }

    // Into --output-dir, or a dry run: one file at a time. The dry run takes
    // every decision and check of the real one.
    void OneFile(size_t i, IProgress& inner)
    {
        if (CaughtSignal())
            return Interrupted(i);
        CStopOnSignal p(inner);
        const Item& it = items[i];
        FileIdentity now;
        std::string why;
        if (!session::ComputeIdentity(it.path, now, &why))
            return Finish(i, {Action::Failed, "cannot be read", why});
        Outcome o = Decide(it, now);
        if (o.action != Action::Apply)
            return Finish(i, o.recovered && m_opts.dryRun ? Outcome{Action::Already, {}, {}} : o);
        CWaveFile clip;
        if (!LoadEdited(clip, it, p, why))
            return Finish(i, Failed(why));
        if (m_opts.dryRun) {
            if (m_opts.outputDir.empty() && !clip.HasEdits())
                return Finish(i, {Action::Unchanged, {}, {}});
            if (clip.RegionLength() == 0)
                return Finish(i, Failed(RefuseEmptyRegion(clip)));
            struct stat st;
            if (m_opts.outputDir.empty() && stat(it.path.c_str(), &st) == 0)
                if (Result r = CheckReplaceable(it.path, st); !r)
                    return Finish(i, Failed(r));
            return Finish(i, {Action::Apply, {}, {}});
        }
        if (!journal.Append(JournalLine(Record(it, false, now)), true))
            return Finish(i, {Action::Failed, "the journal cannot be written", ErrnoText(errno)});
        Result r = RunExportRegion(clip, Target(it), p);
        if (r)
            Done(i, Action::Applied);
        else
            ReportJobFailure(i, r);
    }

    const BatchOptions& m_opts;
    std::string m_sessionDir;
    CJournalIndex m_index;
    std::string m_journalPath;
    std::unique_ptr<COrderedOutput> m_out;
    // Files whose new content was written, by index (one worker each).
    std::vector<char> m_saved;
    // Indexed by Action and atomic because workers finish files at the same time.
    std::atomic<size_t> m_counts[6] = {};
};

bool LoadItems(const std::string& sessionPath, std::vector<Item>& items, std::string& error)
{
    std::ifstream in(sessionPath, std::ios::binary);
    if (!in) {
        error = ErrnoText(errno);
        return false;
    }
    std::stringstream buf;
    buf << in.rdbuf();
    const std::string text = buf.str();
    const std::string dir = session::SessionDir(sessionPath);
    const size_t first = text.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    if (first != std::string::npos && text[first] == '{') {
        session::Session s;
        if (!session::ParseSession(text, dir, s, &error))
            return false;
        for (session::Entry& e : s.files) {
            Item it;
            it.path = e.path;
            it.key = session::StoredPath(e.path, dir);
            it.listed = e.identity;
            it.sessionEdits = e.edits;
            items.push_back(std::move(it));
        }
        return true;
    }
    std::vector<CsvEntry> rows;
    if (!ParseEditsCsv(text, dir, rows, &error))
        return false;
    for (CsvEntry& r : rows) {
        Item it;
        it.path = r.path;
        it.key = session::StoredPath(r.path, dir);
        it.csvEdits = r.edits;
        const fs::path rel = fs::path(r.path).lexically_normal().lexically_relative(dir);
        it.outside = rel.empty() || *rel.begin() == "..";
        items.push_back(std::move(it));
    }
    return true;
}

// Works on the text of the path alone, so the file need not exist and links are not followed:
// /a/b/../c.wav becomes /a/c.wav.
std::string Normal(const std::string& path)
{
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    return (ec ? fs::path(path) : p).lexically_normal().string();
}

} // namespace

int RunApply(const std::vector<std::string>& args, const Edits&, const BatchOptions& opts,
             IProgress& progress, CTermProgress* bar)
{
    const std::string& sessionPath = args[0];
    std::vector<Item> all;
    std::string error;
    if (!LoadItems(sessionPath, all, error)) {
        ReportError(sessionPath, "not a session or a CSV of edits", error);
        return kExitFailed;
    }
    CApply apply(opts, sessionPath);
    // A shard: every N-th file of the session, from the K-th.
    for (size_t i = 0; i < all.size(); ++i)
        if (!opts.shardCount || i % opts.shardCount == opts.shardIndex)
            apply.items.push_back(std::move(all[i]));
    int status = kExitOk;
    // Files named besides the session: only those.
    if (args.size() > 1) {
        std::map<std::string, std::string> wanted;
        for (size_t i = 1; i < args.size(); ++i)
            wanted.emplace(Normal(args[i]), args[i]);
        std::vector<Item> kept;
        for (Item& it : apply.items) {
            auto w = wanted.find(Normal(it.path));
            if (w == wanted.end())
                continue;
            wanted.erase(w);
            kept.push_back(std::move(it));
        }
        apply.items = std::move(kept);
        for (const auto& [normal, name] : wanted) {
            ReportError(name, texts_apply::kNotInSession, opts.shardCount ? "or not in this shard" : "");
            status = kExitFailed;
        }
    }
    // A CSV carries no identity: what it names outside its folder (an
    // absolute path, or ..) is edited only when the user says so.
    if (!opts.allowOutside) {
        std::vector<Item> kept;
        for (Item& it : apply.items) {
            if (it.outside) {
                ReportError(it.path, "outside the CSV's folder",
                            "named by an absolute path or ..; --allow-outside applies it");
                status = kExitFailed;
                continue;
            }
            kept.push_back(std::move(it));
        }
        apply.items = std::move(kept);
    }
    // One file named twice would be edited twice.
    {
        std::set<std::pair<dev_t, ino_t>> ids;
        std::set<std::string> names;
        std::vector<Item> kept;
        for (Item& it : apply.items) {
            struct stat st;
            const bool again = stat(it.path.c_str(), &st) == 0 ? !ids.emplace(st.st_dev, st.st_ino).second
                                                               : !names.insert(Normal(it.path)).second;
            if (again) {
                ReportError(it.path, "named twice", "the same file as an earlier entry; applied once, with the first entry's edits");
                status = kExitFailed;
                continue;
            }
            kept.push_back(std::move(it));
        }
        apply.items = std::move(kept);
    }
    if (!opts.outputDir.empty()) {
        std::set<std::string> names;
        std::vector<Item> kept;
        for (Item& it : apply.items) {
            if (!names.insert(BaseName(it.path)).second) {
                ReportError(it.path, "not applied", "--output-dir: an earlier file has the same name");
                status = kExitFailed;
                continue;
            }
            kept.push_back(std::move(it));
        }
        apply.items = std::move(kept);
    }
    if (!opts.dryRun) {
        const std::string journalPath = JournalPath(JournalBase(sessionPath, opts), opts.shardIndex, opts.shardCount);
        apply.SetJournalPath(journalPath);
        // A second run of the same shard has a journal of its own.
        std::string path = journalPath;
        bool busy = false;
        for (unsigned k = 1; !apply.journal.Open(path, &error, &busy) && busy && k < 64; ++k)
            path = journalPath.substr(0, journalPath.size() - 6) + "+" + std::to_string(k) + ".jsonl";
        if (!apply.journal.IsOpen()) {
            ReportError(path, "the journal cannot be opened", error);
            return kExitFailed;
        }
    }
    const int ran = apply.Run(progress, bar);
    return ran != kExitOk ? ran : status;
}

} // namespace kadrune::cli
