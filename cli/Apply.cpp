// SPDX-License-Identifier: MIT
#include "Apply.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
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

#include <nlohmann/json.hpp>

#include "cli/Commands.h"
#include "cli/EditsCsv.h"
#include "cli/Errors.h"
#include "cli/Json.h"
#include "cli/Report.h"
#include "cli/Signals.h"
#include "cli/Texts.h"
#include "jobs/Jobs.h"
#include "jobs/Messages.h"
#include "platform/FileLock.h"

namespace kadrune::cli {

namespace fs = std::filesystem;
using session::FileIdentity;

namespace texts_apply {
constexpr const char* kAlready = "already applied";
constexpr const char* kChanged = "changed since the session was written";
constexpr const char* kNotInSession = "not in the session";
} // namespace texts_apply

std::string JournalLine(const JournalRecord& r)
{
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["file"] = r.file;
    j["target"] = r.target;
    j["state"] = r.done ? "done" : "begin";
    j["identity"] = {{"size", r.identity.size}, {"mtime_ns", r.identity.mtimeNs}, {"sha256", r.identity.sha256}};
    if (!r.done)
        j["data_bytes"] = r.dataBytes;
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

bool ParseJournalLine(const std::string& line, JournalRecord& out)
{
    const auto j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object())
        return false;
    auto str = [&](const nlohmann::json& o, const char* k, std::string& v) {
        auto it = o.find(k);
        if (it == o.end() || !it->is_string())
            return false;
        v = it->get<std::string>();
        return true;
    };
    auto uint = [&](const nlohmann::json& o, const char* k, uint64_t& v) {
        auto it = o.find(k);
        if (it == o.end() || !it->is_number_unsigned())
            return false;
        v = it->get<uint64_t>();
        return v <= uint64_t(INT64_MAX);
    };
    JournalRecord r;
    std::string state;
    if (!str(j, "file", r.file) || !str(j, "target", r.target) || !str(j, "state", state) ||
        (state != "begin" && state != "done"))
        return false;
    r.done = state == "done";
    auto id = j.find("identity");
    if (id == j.end() || !id->is_object() || !uint(*id, "size", r.identity.size) ||
        !str(*id, "sha256", r.identity.sha256))
        return false;
    auto t = id->find("mtime_ns");
    if (t == id->end() || !t->is_number_integer())
        return false;
    r.identity.mtimeNs = t->is_number_unsigned() && t->get<uint64_t>() > uint64_t(INT64_MAX)
                             ? INT64_MAX
                             : t->get<int64_t>();
    if (!r.done && !uint(j, "data_bytes", r.dataBytes))
        return false;
    out = std::move(r);
    return true;
}

std::string JournalPath(const std::string& sessionPath, unsigned shardIndex, unsigned shardCount)
{
    if (!shardCount)
        return sessionPath + ".applied.jsonl";
    return sessionPath + ".applied." + std::to_string(shardIndex) + "-of-" + std::to_string(shardCount) +
           ".jsonl";
}

namespace {

// One file to apply.
struct Item {
    std::string path;                    // usable path
    std::string key;                     // as a session below its folder names it
    std::optional<FileIdentity> listed;  // from a session; a CSV lists none
    std::optional<session::FileEdits> sessionEdits;
    Edits csvEdits;
};

// What the journals say of one file and target, in the order read.
struct Known {
    std::vector<JournalRecord> begins, dones;
};

std::string PairKey(const std::string& file, const std::string& target)
{
    return file + '\0' + target;
}

// Every journal of the session, whichever shard wrote it.
std::map<std::string, Known> ReadJournals(const std::string& sessionPath)
{
    std::map<std::string, Known> known;
    const fs::path session(sessionPath);
    const std::string prefix = session.filename().string() + ".applied";
    fs::path dir = session.parent_path();
    if (dir.empty())
        dir = ".";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0 || name.size() < 6 || name.compare(name.size() - 6, 6, ".jsonl") != 0)
            continue;
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);) {
            JournalRecord r;
            if (!ParseJournalLine(line, r))
                continue;
            Known& k = known[PairKey(r.file, r.target)];
            (r.done ? k.dones : k.begins).push_back(r);
        }
    }
    return known;
}

// The journal this run appends to, locked so that a second run of the same
// shard cannot interleave with it.
class CJournal {
public:
    ~CJournal()
    {
        if (m_fd >= 0) {
            fdatasync(m_fd);
            close(m_fd);
        }
    }
    bool Open(const std::string& path, std::string* error)
    {
        m_fd = open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        if (m_fd < 0) {
            *error = ErrnoText(errno);
            return false;
        }
        const LockResult lock = LockFd(m_fd, true);
        if (lock) {
            // A line torn by a kill is ended, so the next one stands alone.
            struct stat st;
            char last = '\n';
            if (fstat(m_fd, &st) == 0 && st.st_size > 0 && pread(m_fd, &last, 1, st.st_size - 1) == 1 &&
                last != '\n' && !Append("\n", false)) {
                *error = ErrnoText(errno);
                return false;
            }
            return true;
        }
        *error = lock.outcome == LockOutcome::Busy ? "in use by another apply of this session or shard"
                                                   : lock.reason;
        return false;
    }
    // One write per call, so that lines never interleave; flushed when asked
    // (a begin must be on disk before the file it names is replaced).
    bool Append(const std::string& lines, bool flush)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_fd < 0 || lines.empty())
            return m_fd >= 0;
        for (size_t done = 0; done < lines.size();) {
            const ssize_t n = write(m_fd, lines.data() + done, lines.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += size_t(n);
        }
        return !flush || fdatasync(m_fd) == 0;
    }

private:
    int m_fd = -1;
    std::mutex m_mutex;
};

std::string BaseName(const std::string& path)
{
    return fs::path(path).filename().string();
}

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
}

class CApply {
public:
    CApply(const BatchOptions& opts, const std::string& sessionPath)
        : m_opts(opts), m_sessionDir(session::SessionDir(sessionPath))
    {
    }

    std::vector<Item> items;
    std::map<std::string, Known> known;
    CJournal journal;

    int Run(IProgress& progress, CTermProgress* bar)
    {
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
        Summarize();
        return m_counts[int(Action::Failed)] || m_counts[int(Action::Refused)] ? kExitFailed : kExitOk;
    }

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
    std::string TargetKey(const Item& it) const { return session::StoredPath(Target(it), m_sessionDir); }

    const Known* Find(const Item& it) const
    {
        auto k = known.find(PairKey(it.key, TargetKey(it)));
        return k == known.end() ? nullptr : &k->second;
    }

    // What a file needs, from the journals and the file as it is now. On
    // Apply, now is the source's identity.
    Outcome Classify(const Item& it, FileIdentity& now, bool& recovered)
    {
        recovered = false;
        static const Known kNone;
        const Known* found = Find(it);
        const Known& k = found ? *found : kNone;
        auto noted = [&](const FileIdentity& id) {
            for (const JournalRecord& d : k.dones)
                if (d.identity == id)
                    return true;
            return false;
        };
        std::string why;
        if (!session::ComputeIdentity(it.path, now, &why))
            return {Action::Failed, "cannot be read", why};
        if (!m_opts.outputDir.empty()) {
            // The source stays; its output is what was applied.
            if (it.listed && *it.listed != now)
                return {Action::Refused, texts_apply::kChanged, session::IdentityChange(*it.listed, now)};
            FileIdentity target;
            if (k.dones.empty() || !session::ComputeIdentity(Target(it), target, nullptr))
                return {Action::Apply, {}, {}};
            if (noted(target))
                return {Action::Already, {}, {}};
            return {Action::Refused, texts_apply::kChanged,
                    "its output changed since it was applied: " + session::IdentityChange(k.dones.back().identity, target)};
        }
        // Exactly as listed: not applied yet (an applied file has a new time),
        // even where a journal names an earlier session's apply.
        if (it.listed && *it.listed == now)
            return {Action::Apply, {}, {}};
        if (noted(now))
            return {Action::Already, {}, {}};
        if (!k.dones.empty())
            return {Action::Refused, texts_apply::kChanged,
                    "changed since it was applied: " + session::IdentityChange(k.dones.back().identity, now)};
        if (!k.begins.empty()) {
            if (!it.listed && now == k.begins.back().identity)
                return {Action::Apply, {}, {}};
            // Interrupted between its rename and its journal line: the file
            // then holds the edited data, of the size the begin line gave.
            CWaveFile clip;
            if (clip.SetFile(it.path) && clip.DataSize() == k.begins.back().dataBytes) {
                recovered = true;
                return {Action::Already, {}, {}};
            }
            return {Action::Refused, texts_apply::kChanged, session::IdentityChange(k.begins.back().identity, now)};
        }
        if (it.listed)
            return {Action::Refused, texts_apply::kChanged, session::IdentityChange(*it.listed, now)};
        return {Action::Apply, {}, {}};
    }

    // Loads the file and sets its edits; false (reported) when it is not a WAV file.
    bool LoadEdited(CWaveFile& clip, const Item& it, IProgress& p)
    {
        if (!clip.SetFile(it.path)) {
            ReportNotWave(it.path, clip);
            return false;
        }
        if (it.sessionEdits) {
            SetSessionEdits(clip, *it.sessionEdits);
            return true;
        }
        if (ApplyEdits(clip, it.csvEdits, p))
            return true;
        ReportNotWave(it.path, clip);
        return false;
    }

    JournalRecord Record(const Item& it, bool done, const FileIdentity& id, uint64_t dataBytes) const
    {
        JournalRecord r;
        r.file = it.key;
        r.target = TargetKey(it);
        r.done = done;
        r.identity = id;
        r.dataBytes = dataBytes;
        return r;
    }

    // Notes the target's new identity in the journal.
    void Done(size_t i, Action action)
    {
        const Item& it = items[i];
        FileIdentity id;
        std::string why;
        if (!session::ComputeIdentity(Target(it), id, &why)) {
            Finish(i, {Action::Failed, "written, but not noted in the journal", why});
            return;
        }
        if (!journal.Append(JournalLine(Record(it, true, id, 0)), false)) {
            Finish(i, {Action::Failed, "written, but not noted in the journal", ErrnoText(errno)});
            return;
        }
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

    void Interrupted(size_t i)
    {
        m_out->Set(i, {});
    }

    void ReportJobFailure(size_t i, Result r)
    {
        // The command's one line tells of an interrupt.
        if (CaughtSignal())
            return Interrupted(i);
        r = AsInterrupted(std::move(r));
        FailureParts parts = FailureMessageParts(Job::Save, r);
        Finish(i, {Action::Failed, std::move(parts.text), std::move(parts.reason)});
    }

    // In place: a run of files saved by one batch job, each begun in the
    // journal (on disk) before the job may replace it.
    void InPlace(const FileRun& run, IProgress& inner)
    {
        CStopOnSignal p(inner);
        std::vector<std::unique_ptr<CWaveFile>> loaded;
        std::vector<CWaveFile*> clips;
        std::vector<size_t> which;
        std::string begins;
        for (size_t i : run.indices) {
            if (CaughtSignal()) {
                Interrupted(i);
                continue;
            }
            run.begun(i);
            FileIdentity now;
            bool recovered = false;
            Outcome o = Classify(items[i], now, recovered);
            auto clip = std::make_unique<CWaveFile>();
            if (o.action == Action::Apply && !LoadEdited(*clip, items[i], p))
                o = {Action::Failed, "not a WAV file", {}};
            if (recovered || (o.action == Action::Apply && !clip->HasEdits())) {
                Done(i, recovered ? Action::Already : Action::Unchanged);
            } else if (o.action != Action::Apply) {
                Finish(i, o);
            } else {
                begins += JournalLine(Record(items[i], false, now, clip->RegionLength()));
                clips.push_back(clip.get());
                which.push_back(i);
                loaded.push_back(std::move(clip));
                continue;
            }
            run.done(i);
        }
        if (!journal.Append(begins, true)) {
            const std::string why = ErrnoText(errno);
            for (size_t k : which) {
                Finish(k, {Action::Failed, "the journal cannot be written", why});
                run.done(k);
            }
            return;
        }
        RunSaveBatch(clips, p, {.onDone = [&](size_t k, const Result& r) {
            if (r)
                Done(which[k], Action::Applied);
            else
                ReportJobFailure(which[k], r);
            run.done(which[k]);
            loaded[k].reset();
        }});
    }

    // Into --output-dir, or a dry run: one file at a time.
    void OneFile(size_t i, IProgress& inner)
    {
        if (CaughtSignal())
            return Interrupted(i);
        CStopOnSignal p(inner);
        const Item& it = items[i];
        FileIdentity now;
        bool recovered = false;
        Outcome o = Classify(it, now, recovered);
        if (o.action != Action::Apply)
            return Finish(i, o);
        CWaveFile clip;
        if (!LoadEdited(clip, it, p))
            return Finish(i, {Action::Failed, "not a WAV file", {}});
        if (m_opts.dryRun)
            return Finish(i, {m_opts.outputDir.empty() && !clip.HasEdits() ? Action::Unchanged : Action::Apply, {}, {}});
        if (!journal.Append(JournalLine(Record(it, false, now, clip.RegionLength())), true))
            return Finish(i, {Action::Failed, "the journal cannot be written", ErrnoText(errno)});
        Result r = RunExportRegion(clip, Target(it), p);
        if (r)
            Done(i, Action::Applied);
        else
            ReportJobFailure(i, r);
    }

    const BatchOptions& m_opts;
    std::string m_sessionDir;
    std::unique_ptr<COrderedOutput> m_out;
    // Files whose new content was written, by index (one worker each).
    std::vector<char> m_saved;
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
        items.push_back(std::move(it));
    }
    return true;
}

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
    apply.known = ReadJournals(sessionPath);
    if (!opts.dryRun) {
        const std::string journalPath = JournalPath(sessionPath, opts.shardIndex, opts.shardCount);
        if (!apply.journal.Open(journalPath, &error)) {
            ReportError(journalPath, "the journal cannot be opened", error);
            return kExitFailed;
        }
    }
    const int ran = apply.Run(progress, bar);
    return ran != kExitOk ? ran : status;
}

} // namespace kadrune::cli
