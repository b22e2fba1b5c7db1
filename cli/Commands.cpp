// SPDX-License-Identifier: MIT
#include "Commands.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <map>
#include <set>
#include <sys/stat.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "KadruneVersion.h"
#include "cli/Apply.h"
#include "cli/Batch.h"
#include "cli/FilesFrom.h"
#include "cli/Edits.h"
#include "cli/Errors.h"
#include "cli/Json.h"
#include "cli/Options.h"
#include "cli/Predict.h"
#include "cli/LoudnessCommand.h"
#include "cli/Play.h"
#include "cli/Report.h"
#include "cli/DoneList.h"
#include "cli/Signals.h"
#include "cli/TermProgress.h"
#include "cli/Texts.h"
#include "platform/Language.h"
#include "jobs/Jobs.h"
#include "jobs/Messages.h"
#include "jobs/OutputFile.h"
#include "cli/InfoJson.h"
#include "wave/RowTexts.h"
#include "wave/SampleFormat.h"
#include "wave/WholeFrames.h"

namespace kadrune::cli {

namespace {

struct Command {
    const char* name;
    const char* help;
    bool edits;       // takes edits
    unsigned options; // the batch options it takes
    size_t minFiles;  // positional arguments
    size_t maxFiles;  // SIZE_MAX: any number
    bool writes;      // writes files: interrupts are caught
    int (*run)(const std::vector<std::string>& files, const Edits& edits, const BatchOptions& opts,
               IProgress& progress, CTermProgress* bar);
};

// Set once a job's line has told of an interrupt.
std::atomic<bool> g_interruptTold{false};

// Reports a job's failure, with its English reason; a stop by a signal
// becomes its one line. Returns the message.
std::string ReportJob(const std::string& subject, Job job, Result r)
{
    r = AsInterrupted(std::move(r));
    std::string message = ExplainedFailureMessage(job, r);
    if (r.status == Status::Interrupted && g_interruptTold.exchange(true))
        return message;
    ReportFailure(subject, message);
    return message;
}

// One line, then where to read more.
int UsageError(const std::string& command, const std::string& what)
{
    ReportFailure("kadrune-cli", what);
    std::lock_guard<std::mutex> lock(OutputMutex());
    std::fprintf(stderr, CliText(texts::kCliTryHelp), command.empty() ? "" : (" " + command).c_str());
    return kExitUsage;
}

// Opens and validates a file as the list does when it is added.
bool Load(CWaveFile& clip, const std::string& path, std::string* failure)
{
    if (clip.SetFile(path)) {
        if (const uint64_t tail = DroppedTailBytes(clip))
            ReportError(path, "note", "the data chunk ends " + std::to_string(tail) +
                                          (tail == 1 ? " byte" : " bytes") +
                                          " into a frame; only whole frames are used");
        return true;
    }
    *failure = ReportNotWave(path, clip);
    return false;
}

// Loads a file and sets the edits on it; reports the file when either fails.
// The trims found go to `told` when given, else straight out.
bool LoadEdited(CWaveFile& clip, const std::string& path, const Edits& edits, IProgress& progress,
                std::string* failure, std::string* told = nullptr)
{
    if (!Load(clip, path, failure))
        return false;
    if (RefuseTarget(clip, edits, failure))
        return false;
    if (ApplyEdits(clip, edits, progress, told))
        return true;
    *failure = ReportNotWave(path, clip);
    return false;
}

// A conversion to integers that clipped says how much.
void ReportClipped(const std::string& path, uint64_t clipped)
{
    if (clipped)
        ReportError(path, "note", std::to_string(clipped) + " " + CliText(texts::kCliClipped));
}

// What follows a file name in text output: a NUL with -0.
std::string NameEnd(const BatchOptions& opts, char usual)
{
    return std::string(1, opts.nulls ? '\0' : usual);
}

// A peak as the text output always gave it: sample units for integers, a
// fraction of full scale for float.
std::string PeakText(int64_t peak, const WaveFormat& wfx)
{
    if (!LayoutOf(wfx).isFloat)
        return std::to_string(peak);
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", double(peak) / 2147483648.0);
    return text;
}

// A peak in JSON: a fraction of full scale and dBFS (null for silence).
void PeakFields(Json& fields, int64_t peak, const WaveFormat& wfx)
{
    const SampleLayout l = LayoutOf(wfx);
    const double fullScale = l.isFloat ? 2147483648.0 : std::ldexp(1.0, 8 * l.containerBytes - 1);
    const double fraction = double(peak) / fullScale;
    fields["peak"] = fraction;
    fields["peak_dbfs"] = peak > 0 ? Json(20.0 * std::log10(fraction)) : Json(nullptr);
}

int RunInfo(const std::vector<std::string>& files, const Edits&, const BatchOptions& opts,
            IProgress&, CTermProgress*)
{
    int status = kExitOk;
    for (const std::string& path : files) {
        CWaveFile clip;
        std::string failure;
        const bool ok = Load(clip, path, &failure);
        if (!ok)
            status = kExitFailed;
        if (opts.json) {
            CJsonRecord record(path);
            if (ok)
                InfoFields(clip, path, record.Fields());
            else
                record.Fail(failure);
            WriteResult(record.Line());
            continue;
        }
        if (!ok)
            continue;
        // The list's columns after its File Name, then the file as named,
        // last, as every text output names its file.
        RowTextArray row = RowTexts(clip);
        std::string line;
        for (size_t c = 1; c < row.size(); ++c)
            line += row[c] + "\t";
        WriteResult(line + path + NameEnd(opts, '\n'));
        if (clip.DataOnDisk() < clip.DataSize())
            ReportError(path, "note", TruncatedNote(clip));
    }
    return status;
}

unsigned Jobs(const BatchOptions& opts)
{
    return opts.jobs ? opts.jobs : CoreCount();
}

int RunPeak(const std::vector<std::string>& files, const Edits& edits, const BatchOptions& opts,
            IProgress& progress, CTermProgress* bar)
{
    std::atomic<bool> failed{false};
    COrderedOutput out(files.size());
    RunFiles(files, Jobs(opts), bar, progress, [&](size_t i, IProgress& p) {
        const std::string& path = files[i];
        CJsonRecord record(path);
        CWaveFile clip;
        std::string failure;
        int64_t peak = -1;
        if (LoadEdited(clip, path, edits, p, &failure)) {
            peak = clip.ScanPeak(p);
            if (peak < 0) {
                failure = NotWaveMessage(path, clip);
                ReportFailure(path, failure);
            }
        }
        if (peak < 0) {
            failed = true;
            return out.Set(i, opts.json ? record.Fail(failure).Line() : std::string());
        }
        clip.Normalize(p); // from the cached peak; reads nothing
        if (opts.json) {
            PeakFields(record.Fields(), peak, clip.Format());
            record.Fields()["level"] = clip.Level();
            return out.Set(i, record.Line());
        }
        // The file's name last, however many files were named.
        out.Set(i, PeakText(peak, clip.Format()) + "\t" + std::to_string(clip.Level()) + "\t" + path +
                       NameEnd(opts, '\n'));
    });
    return failed ? kExitFailed : kExitOk;
}

std::string BaseName(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct SaveCounts {
    explicit SaveCounts(size_t files) : saved(files, 0) {}
    std::atomic<size_t> written{0}, unchanged{0}, failed{0};
    CDoneList* done = nullptr;
    // By index; each entry is written by the one worker of its file.
    std::vector<char> saved;
    // Each file that became durable, as named by the user.
    void Written(size_t index, const std::string& name)
    {
        ++written;
        saved[index] = 1;
        if (done)
            done->Add(name);
    }
};

// A file's line of save: nothing in text unless a dry run says what it
// would do; its record with --json. action: write, unchanged or fail.
std::string SaveLine(const BatchOptions& opts, const std::string& path, const std::string& target,
                     const char* action, const std::string& failure, int64_t peak = -1,
                     const WaveFormat* wfx = nullptr)
{
    if (!opts.json) {
        if (!opts.dryRun || failure.size())
            return {};
        return std::string(action) + "\t" + PeakText(peak, *wfx) + "\t" + target + NameEnd(opts, '\n');
    }
    CJsonRecord record(path);
    if (!failure.empty())
        record.Fail(failure);
    record.Fields()["action"] = action;
    record.Name("output", target);
    record.Fields()["dry_run"] = opts.dryRun;
    if (peak >= 0 && wfx)
        PeakFields(record.Fields(), peak, *wfx);
    return record.Line();
}

// Files saved in place, a run of them at a time through one batch job, so
// that they share its buffers and flushes. Each file is loaded and checked
// just before the batch, its outcome reported as the batch finishes it.
void SaveInPlace(const std::vector<std::string>& files, const Edits& edits, const BatchOptions& opts,
                 CTermProgress* bar, IProgress& progress, SaveCounts& counts, COrderedOutput& out)
{
    // Long runs let a batch's groups of flushes grow (jobs/SaveInPlace),
    // each group costing one journal commit and one folder flush; short ones
    // start saving sooner. Each worker gets about two runs.
    const size_t perRun =
        std::clamp<size_t>(files.size() / (size_t(std::max(1u, Jobs(opts))) * 2), 64, 1024);
    std::vector<char> told(files.size(), 0); // distinct entries per worker
    auto tell = [&](size_t i, std::string line) {
        told[i] = 1;
        out.Set(i, std::move(line));
    };
    RunFileRuns(files, Jobs(opts), perRun, bar, progress, [&](const FileRun& run, IProgress& inner) {
        CStopOnSignal p(inner);
        std::vector<std::unique_ptr<CWaveFile>> loaded;
        std::vector<CWaveFile*> clips;
        std::vector<size_t> which;
        for (size_t i : run.indices) {
            // After an interrupt no other file is started.
            if (CaughtSignal())
                break;
            run.begun(i);
            auto clip = std::make_unique<CWaveFile>();
            std::string failure, trim;
            const bool edited = LoadEdited(*clip, files[i], edits, p, &failure, &trim);
            out.Before(i, trim);
            if (!edited) {
                ++counts.failed;
                tell(i, SaveLine(opts, files[i], files[i], "fail", failure));
            } else if (!clip->HasEdits()) {
                ++counts.unchanged;
                tell(i, SaveLine(opts, files[i], files[i], "unchanged", {}));
            } else {
                clips.push_back(clip.get());
                which.push_back(i);
                loaded.push_back(std::move(clip));
                continue;
            }
            run.done(i);
        }
        RunSaveBatch(clips, p, {.onDone = [&](size_t k, const Result& r) {
            const std::string& path = files[which[k]];
            if (r) {
                counts.Written(which[k], path);
                tell(which[k], SaveLine(opts, path, path, "write", {}));
            } else if (r.status == Status::Cancelled && CaughtSignal()) {
                // Stopped before it was replaced: left as it was, untouched.
                tell(which[k], {});
            } else {
                ++counts.failed;
                tell(which[k], SaveLine(opts, path, path, "fail", ReportJob(path, Job::Save, r)));
            }
            run.done(which[k]);
            // The clip's file and buffers go as soon as it is done.
            loaded[k].reset();
        }});
        for (size_t i : run.indices)
            if (!told[i])
                tell(i, {});
    });
}

int RunSave(const std::vector<std::string>& files, const Edits& albumEdits, const BatchOptions& opts,
            IProgress& progress, CTermProgress* bar)
{
    Edits edits;
    std::string albumFailure;
    if (!ResolveAlbum(files, albumEdits, progress, edits, &albumFailure)) {
        for (const std::string& path : files)
            WriteResult(SaveLine(opts, path, path, "fail", albumFailure));
        return kExitFailed;
    }
    SaveCounts counts(files.size());
    CDoneList doneList;
    if (!opts.doneList.empty() && !opts.dryRun) {
        if (!doneList.Open(opts.doneList)) {
            ReportError(opts.doneList, "cannot write the list of files done", ErrnoText(errno));
            return kExitFailed;
        }
        counts.done = &doneList;
    }
    COrderedOutput out(files.size());
    const bool inPlace = opts.outputDir.empty();
    if (inPlace && !opts.dryRun) {
        SaveInPlace(files, edits, opts, bar, progress, counts, out);
    } else {
        RunFiles(files, Jobs(opts), bar, progress, [&](size_t i, IProgress& inner) {
            const std::string& path = files[i];
            // After an interrupt no other file is started.
            if (CaughtSignal())
                return out.Set(i, {});
            const std::string target = inPlace ? path : opts.outputDir + "/" + BaseName(path);
            auto fail = [&](const std::string& failure) {
                ++counts.failed;
                out.Set(i, SaveLine(opts, path, target, "fail", failure));
            };
            CStopOnSignal p(inner);
            CWaveFile clip;
            std::string failure, trim;
            const bool edited = LoadEdited(clip, path, edits, p, &failure, &trim);
            out.Before(i, trim);
            if (!edited)
                return fail(failure);
            // Into a folder, every file is written; in place, one without edits stays.
            const bool writes = !inPlace || clip.HasEdits();
            const Job job = inPlace ? Job::Save : Job::Export;
            const std::string& subject = inPlace ? path : target;
            if (opts.dryRun) {
                // Every check the real run makes before it writes.
                Result r = writes ? CheckWrite(clip, target, inPlace) : Result::Success();
                if (!inPlace && r.status == Status::SameFile)
                    r.reason = texts::kCliOutputDirIsSource;
                if (!r)
                    return fail(ReportJob(subject, job, r));
                const int64_t peak = PredictPeak(clip, p);
                if (peak < 0) {
                    failure = NotWaveMessage(path, clip);
                    ReportFailure(path, failure);
                    return fail(failure);
                }
                ++(writes ? counts.written : counts.unchanged);
                return out.Set(i, SaveLine(opts, path, target, writes ? "write" : "unchanged", {},
                                           peak, &clip.Format()));
            }
            if (!writes) {
                ++counts.unchanged;
                return out.Set(i, SaveLine(opts, path, target, "unchanged", {}));
            }
            // The trims are set already; they are not set a second time.
            Result r = opts.outputDir.empty() ? Result::Success() : RefuseLinkEntry(target);
            if (r)
                r = RunExportRegion(clip, target, p);
            if (r.status == Status::SameFile)
                r.reason = texts::kCliOutputDirIsSource;
            if (!r)
                return fail(ReportJob(target, Job::Export, r));
            counts.Written(i, path);
            out.Set(i, SaveLine(opts, path, target, "write", {}));
        });
    }
    if (!doneList.Close())
        ReportError(opts.doneList, "cannot write the list of files done", ErrnoText(errno));
    // After an interrupt too: what was done, and what was not even begun.
    const size_t untouched =
        files.size() - std::min(files.size(), counts.written + counts.unchanged + counts.failed);
    char line[200];
    std::snprintf(line, sizeof line, CliText(opts.dryRun ? texts::kCliSummaryDryRun : texts::kCliSummary),
                  counts.written.load(), counts.unchanged.load(), counts.failed.load());
    std::string summary = line;
    Json numbers = Json::object();
    numbers[opts.dryRun ? "to_write" : "written"] = counts.written.load();
    numbers["unchanged"] = counts.unchanged.load();
    numbers["failed"] = counts.failed.load();
    if (CaughtSignal()) {
        std::snprintf(line, sizeof line, CliText(texts::kCliSummaryUntouched), untouched);
        summary += line;
        numbers["untouched"] = untouched;
    }
    std::vector<std::string> saved;
    for (size_t i = 0; i < files.size(); ++i)
        if (counts.saved[i])
            saved.push_back(files[i]);
    PrintBatchSummary(opts, summary, numbers, saved);
    return counts.failed ? kExitFailed : kExitOk;
}

// An output that a name already holds is replaced only with --force; the
// refusal names the file and the option.
bool OutputRefused(const std::string& out, const BatchOptions& opts, Job job, std::string* failure)
{
    struct stat st;
    if (opts.force || lstat(out.c_str(), &st) != 0)
        return false;
    *failure = ExplainedFailureMessage(job, Result::Fail(Status::WriteFailed, texts::kCliOutputExists));
    ReportFailure(out, *failure);
    return true;
}

// The one line of an export or of each input of a join.
void WriteJobLine(const BatchOptions& opts, const std::string& file, const std::string& out,
                  const std::string& failure)
{
    if (!opts.json)
        return;
    CJsonRecord record(file);
    if (!failure.empty())
        record.Fail(failure);
    record.Name("output", out);
    WriteResult(record.Line());
}

int RunExportCommand(const std::vector<std::string>& files, const Edits& edits, const BatchOptions& opts,
                     IProgress& inner, CTermProgress*)
{
    const std::string& in = files[0];
    const std::string& out = files[1];
    CStopOnSignal progress(inner);
    std::string failure;
    auto finish = [&]() {
        WriteJobLine(opts, in, out, failure);
        return failure.empty() ? kExitOk : kExitFailed;
    };
    // Onto the source itself the job's own refusal says more.
    if (!IsSameFile(in, out) && OutputRefused(out, opts, Job::Export, &failure))
        return finish();
    CWaveFile clip;
    if (!LoadEdited(clip, in, edits, progress, &failure))
        return finish();
    // The trims, set once by the edits, stand for the two sliders of the
    // Skip Wave dialog.
    uint64_t clipped = 0;
    Result r = RunExportRegion(clip, out, progress, &clipped);
    if (!r)
        failure = ReportJob(out, Job::Export, r);
    ReportClipped(out, clipped);
    return finish();
}

int RunJoinCommand(const std::vector<std::string>& files, const Edits& edits, const BatchOptions& opts,
                   IProgress& inner, CTermProgress*)
{
    CStopOnSignal progress(inner);
    // "join -o OUT FILE..."; without -o the first name is the output.
    const bool named = !opts.output.empty();
    const std::string out = named ? opts.output : files[0];
    const std::vector<std::string> inputs(files.begin() + (named ? 0 : 1), files.end());
    // Each input's own failure; the join's failure for the others.
    std::vector<std::string> failures(inputs.size());
    std::string joinFailure;
    auto finish = [&]() {
        bool failed = !joinFailure.empty();
        for (size_t i = 0; i < inputs.size(); ++i) {
            failed = failed || !failures[i].empty();
            std::string f = failures[i];
            if (f.empty() && !joinFailure.empty())
                f = joinFailure;
            WriteJobLine(opts, inputs[i], out, f);
        }
        return failed ? kExitFailed : kExitOk;
    };
    auto notJoined = [&]() { joinFailure = std::string(CliText(texts::kSaveFailed)) + "\n" + texts::kCliNotJoined; };

    bool isSource = false;
    for (const std::string& in : inputs)
        isSource = isSource || IsSameFile(in, out);
    if (!isSource && OutputRefused(out, opts, Job::Join, &joinFailure))
        return finish();

    std::vector<std::unique_ptr<CWaveFile>> owned;
    std::vector<CWaveFile*> clips;
    bool loaded = true;
    for (size_t i = 0; i < inputs.size(); ++i) {
        owned.push_back(std::make_unique<CWaveFile>());
        loaded = Load(*owned.back(), inputs[i], &failures[i]) && loaded;
        clips.push_back(owned.back().get());
    }
    // A file that is not a WAV file would never have been listed: the join
    // of the others is not what was asked for.
    if (!loaded) {
        notJoined();
        return finish();
    }
    size_t mismatch = 0;
    const TargetFormat joinTarget = edits.Target();
    Result check = CheckJoin(clips, nullptr, nullptr, &mismatch, &joinTarget);
    if (!check) {
        if (check.status == Status::Mismatch) {
            failures[mismatch] = ReportJob(inputs[mismatch], Job::Join, check);
            notJoined();
        } else {
            joinFailure = ReportJob(out, Job::Join, check);
        }
        return finish();
    }
    Edits resolved;
    if (!ResolveAlbum(inputs, edits, progress, resolved, &joinFailure))
        return finish();
    for (size_t i = 0; i < clips.size(); ++i) {
        if (!ApplyEdits(*clips[i], resolved, progress)) {
            failures[i] = ReportNotWave(inputs[i], *clips[i]);
            notJoined();
            return finish();
        }
    }
    uint64_t clipped = 0;
    Result r = RunJoin(clips, out, progress, &joinTarget, &clipped);
    if (!r)
        joinFailure = ReportJob(out, Job::Join, r);
    ReportClipped(out, clipped);
    return finish();
}

int RunPlayCommand(const std::vector<std::string>& files, const Edits& edits, const BatchOptions&,
                   IProgress& progress, CTermProgress*)
{
    CWaveFile clip;
    std::string failure;
    if (!LoadEdited(clip, files[0], edits, progress, &failure))
        return kExitFailed;
    return RunPlay(clip) == 0 ? kExitOk : kExitFailed;
}

// Each file once: a file named again by any spelling (./, a link, a hard
// link: the same device and inode) would have its edits applied twice.
std::vector<std::string> DropDuplicates(const std::vector<std::string>& files)
{
    std::vector<std::string> kept;
    std::map<std::pair<dev_t, ino_t>, std::string> seen;
    std::set<std::string> names;
    for (const std::string& f : files) {
        struct stat st;
        std::string first;
        if (stat(f.c_str(), &st) == 0) {
            auto [it, added] = seen.emplace(std::make_pair(st.st_dev, st.st_ino), f);
            if (!added)
                first = it->second;
        } else if (!names.insert(f).second) {
            first = f;
        }
        if (first.empty()) {
            kept.push_back(f);
            continue;
        }
        ReportError(f, CliText(texts::kCliNamedTwice), "the same file as " + first + "; processed once");
    }
    return kept;
}

constexpr unsigned kText = kOptJson | kOptNull;
constexpr unsigned kWrite = kOptJson | kOptQuiet | kOptForce;

const Command kCommands[] = {
    {"info", texts::kCliHelpInfo, false, kText, 1, SIZE_MAX, false, RunInfo},
    {"peak", texts::kCliHelpPeak, true, kText | kOptJobs | kOptQuiet, 1, SIZE_MAX, false, RunPeak},
    {"save", texts::kCliHelpSave, true, kText | kOptOutputDir | kOptDoneList | kOptDryRun | kOptJobs | kOptQuiet | kOptVerbose, 1,
     SIZE_MAX, true, RunSave},
    {"export", texts::kCliHelpExport, true, kWrite, 2, 2, true, RunExportCommand},
    {"join", texts::kCliHelpJoin, true, kWrite | kOptOutput, 1, SIZE_MAX, true, RunJoinCommand},
    {"play", texts::kCliHelpPlay, true, 0, 1, 1, false, RunPlayCommand},
    {"loudness", texts::kCliHelpLoudness, true, kText | kOptJobs | kOptQuiet | kOptVerbose | kOptHeader, 1, SIZE_MAX, false,
     RunLoudness},
    {"apply", kApplyHelp, false, kText | kOptOutputDir | kOptDryRun | kOptJobs | kOptQuiet | kOptShard | kOptVerbose | kOptAllowOutside, 1,
     SIZE_MAX, true, RunApply},
};

std::string HelpText(const Command& cmd)
{
    std::string help = cmd.help;
    help += cmd.options ? BatchHelp(cmd.options) : std::string("\noptions:\n");
    help += texts::kCliHelpLang;
    if (cmd.edits)
        help += texts::kCliEdits;
    return help;
}

bool IsHelp(const std::string& arg)
{
    return arg == "--help" || arg == "-h";
}

// Escape sequences only for a terminal that understands them.
bool ShowsBar(const BatchOptions& opts)
{
    const char* term = std::getenv("TERM");
    return !opts.quiet && isatty(STDERR_FILENO) && !(term && std::string(term) == "dumb");
}

// --output-dir: a folder, made (with its parents) when missing; a dry run
// makes nothing. 0 when usable, else the exit status.
int PrepareOutputDir(const std::string& dir, bool dryRun)
{
    struct stat st;
    if (stat(dir.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return kExitOk;
        return UsageError("save", "--output-dir: " + dir + ": " + texts::kCliNotADirectory);
    }
    if (dryRun)
        return kExitOk;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        ReportError(dir, CliText(texts::kCliNoOutputDir), ec.message());
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace

// Takes --lang ja|en (or --lang=...) out of the arguments before "--" and
// sets the language from it, KADRUNE_LANG or the locale. False: a value
// that names no language, told on `error`.
bool TakeLanguage(std::vector<char*>& args, std::string* error)
{
    std::optional<Language> asked;
    for (size_t i = 1; i < args.size() && std::string_view(args[i]) != "--";) {
        const std::string_view arg = args[i];
        std::string_view value;
        size_t taken = 0;
        if (arg == "--lang") {
            if (i + 1 >= args.size()) {
                SetLanguage(ChooseLanguage(std::nullopt));
                *error = "--lang: " + std::string(CliText(texts::kCliNeedsValue));
                return false;
            }
            value = args[i + 1];
            taken = 2;
        } else if (arg.starts_with("--lang=")) {
            value = arg.substr(7);
            taken = 1;
        } else {
            ++i;
            continue;
        }
        asked = ParseLanguage(value);
        if (!asked || value.size() != 2) {
            SetLanguage(ChooseLanguage(std::nullopt));
            *error = "--lang: ja|en: " + std::string(value);
            return false;
        }
        args.erase(args.begin() + std::ptrdiff_t(i), args.begin() + std::ptrdiff_t(i + taken));
    }
    SetLanguage(ChooseLanguage(asked));
    return true;
}

int Main(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    std::string languageError;
    if (!TakeLanguage(args, &languageError))
        return UsageError({}, languageError);
    argc = int(args.size());
    args.push_back(nullptr);
    argv = args.data();
    if (argc < 2)
        return UsageError({}, CliText(texts::kCliNoCommand));
    std::string name = argv[1];
    if (name == "--version" || name == "-V") {
        WriteResult(std::string("kadrune-cli ") + KADRUNE_VERSION + "\n");
        return kExitOk;
    }
    if (IsHelp(name) || name == "help") {
        if (name == "help" && argc > 2) {
            for (const Command& cmd : kCommands)
                if (argv[2] == std::string(cmd.name)) {
                    WriteResult(HelpText(cmd));
                    return kExitOk;
                }
            return UsageError({}, std::string(CliText(texts::kCliUnknownCommand)) + ": " + argv[2]);
        }
        WriteResult(texts::kCliUsage);
        return kExitOk;
    }

    const Command* cmd = nullptr;
    for (const Command& c : kCommands)
        if (name == c.name)
            cmd = &c;
    // As early as can be, so that an interrupt always finds them.
    const bool writes = cmd && cmd->writes;
    if (writes)
        CatchStopSignals();
    if (!cmd)
        return UsageError({}, std::string(CliText(texts::kCliUnknownCommand)) + ": " + name);

    CommandLine line;
    std::string error;
    if (!ParseCommandLine(std::vector<std::string>(argv + 2, argv + argc), cmd->options, cmd->edits,
                          line, &error))
        return UsageError(cmd->name, error);
    if (line.help) {
        WriteResult(HelpText(*cmd));
        return kExitOk;
    }
    std::vector<std::string>& files = line.files;
    const BatchOptions& opts = line.opts;
    if (!opts.filesFrom.empty()) {
        std::string error;
        if (!ReadFilesFrom(opts.filesFrom, opts.filesFromNul, files, &error))
            return UsageError(cmd->name, error);
    }
    // join without -o takes its output as the first name.
    const size_t minFiles = cmd->run == RunJoinCommand && opts.output.empty() ? 2 : cmd->minFiles;
    if (files.size() < minFiles || files.size() > cmd->maxFiles)
        return UsageError(cmd->name, CliText(texts::kCliWrongCount));
    // The trims found are what a save or an export tells of each file.
    line.edits.trim.report = cmd->run == RunSave || cmd->run == RunExportCommand;
    line.edits.trim.json = opts.json;

    if (cmd->run == RunSave)
        files = DropDuplicates(files);
    if (!opts.outputDir.empty()) {
        // Two inputs of one name would overwrite each other's result.
        std::set<std::string> names;
        for (const std::string& f : files)
            if (!BaseName(f).empty() && !names.insert(BaseName(f)).second)
                return UsageError(cmd->name, std::string("--output-dir: ") + CliText(texts::kCliTwoNamed) + " " + BaseName(f));
        if (int status = PrepareOutputDir(opts.outputDir, opts.dryRun))
            return status;
    }

    // The bar only where someone watches it; scripts get clean output.
    CQuietProgress quiet;
    std::optional<CTermProgress> bar;
    if (ShowsBar(opts))
        bar.emplace(stderr);
    IProgress& progress = bar ? static_cast<IProgress&>(*bar) : quiet;
    const int status = cmd->run(files, line.edits, opts, progress, bar ? &*bar : nullptr);
    if (writes && CaughtSignal()) {
        // A job that was past its last block finished; say what stopped us.
        if (!g_interruptTold)
            ReportError("kadrune-cli", "interrupted", SignalName(CaughtSignal()));
        return ExitStatusFor(CaughtSignal());
    }
    return status;
}

} // namespace kadrune::cli
