// SPDX-License-Identifier: MIT
#include "Commands.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <map>
#include <set>
#include <sys/stat.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "KadruneVersion.h"
#include "cli/Batch.h"
#include "cli/Edits.h"
#include "cli/Errors.h"
#include "cli/Json.h"
#include "cli/Predict.h"
#include "cli/LoudnessCommand.h"
#include "cli/Play.h"
#include "cli/Report.h"
#include "cli/Signals.h"
#include "cli/TermProgress.h"
#include "cli/Texts.h"
#include "jobs/Jobs.h"
#include "jobs/Messages.h"
#include "cli/InfoJson.h"
#include "wave/RowTexts.h"
#include "wave/SampleFormat.h"

namespace kadrune::cli {

namespace {

struct Command {
    const char* name;
    const char* help;
    bool edits;       // takes edits
    unsigned options; // the batch options it takes
    size_t minFiles;  // positional arguments
    size_t maxFiles;  // SIZE_MAX: any number
    int (*run)(const std::vector<std::string>& files, const Edits& edits, const BatchOptions& opts,
               IProgress& progress, CTermProgress* bar);
};

// Set once a job's line has told of an interrupt.
std::atomic<bool> g_interruptTold{false};

// Reports a job's failure; a stop by a signal becomes its one line.
void ReportJob(const std::string& subject, Job job, Result r)
{
    r = AsInterrupted(std::move(r));
    if (r.status == Status::Interrupted) {
        if (g_interruptTold.exchange(true))
            return;
    }
    ReportFailure(subject, FailureMessage(job, r));
}

int UsageError(const char* help, const std::string& what)
{
    ReportFailure("kadrune-cli", what);
    std::fputs(help, stderr);
    return kExitUsage;
}

// Opens and validates a file as the list does when it is added.
bool Load(CWaveFile& clip, const std::string& path)
{
    if (clip.SetFile(path))
        return true;
    ReportNotWave(path, clip);
    return false;
}

// Loads a file and sets the edits on it; reports the file when either fails.
bool LoadEdited(CWaveFile& clip, const std::string& path, const Edits& edits, IProgress& progress)
{
    if (!Load(clip, path))
        return false;
    if (ApplyEdits(clip, edits, progress))
        return true;
    ReportNotWave(path, clip);
    return false;
}

std::string FloatPeakText(int64_t peak)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", double(peak) / 2147483648.0);
    return text;
}

int RunInfo(const std::vector<std::string>& files, const Edits&, const BatchOptions& opts,
            IProgress&, CTermProgress*)
{
    if (opts.json)
        return PrintInfoJson(files, &Load, stdout);
    int status = kExitOk;
    for (const std::string& path : files) {
        CWaveFile clip;
        if (!Load(clip, path)) {
            status = kExitFailed;
            continue;
        }
        RowTextArray row = RowTexts(clip);
        std::string line;
        for (size_t c = 0; c < row.size(); ++c) {
            if (c)
                line += '\t';
            line += row[c];
        }
        std::printf("%s\n", line.c_str());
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
    if (opts.json)
        std::fputs("[", stdout);
    RunFiles(files, Jobs(opts), bar, progress, [&](size_t i, IProgress& p) {
        const std::string& path = files[i];
        CJsonWriter json;
        json.BeginObject().Member("file", path);
        const char* sep = i ? ",\n" : "\n";
        CWaveFile clip;
        int64_t peak = -1;
        std::string reason;
        if (LoadEdited(clip, path, edits, p)) {
            peak = clip.ScanPeak(p);
            if (peak < 0) {
                reason = ReasonForInput(path);
                ReportError(path, texts::kNotWave, reason);
            }
        } else {
            reason = ReasonForInput(path);
        }
        if (peak < 0) {
            failed = true;
            json.Member("error", texts::kNotWave);
            if (!reason.empty())
                json.Member("reason", reason);
            out.Set(i, opts.json ? sep + json.EndObject().Text() : std::string());
            return;
        }
        clip.Normalize(p); // from the cached peak; reads nothing
        json.Member("peak", int64_t(peak)).Member("level", int64_t(clip.m_nLevel)).EndObject();
        // A float peak is a fraction of full scale (kept as 2^-31 steps).
        std::string line = (LayoutOf(clip.m_wfx).isFloat ? FloatPeakText(peak) : std::to_string(peak)) +
                           "\t" + std::to_string(clip.m_nLevel);
        // One file keeps the two bare columns; several name their file last.
        line += files.size() > 1 ? "\t" + path + "\n" : "\n";
        out.Set(i, opts.json ? sep + json.Text() : line);
    });
    if (opts.json)
        std::fputs("\n]\n", stdout);
    return failed ? kExitFailed : kExitOk;
}

std::string BaseName(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct SaveCounts {
    std::atomic<size_t> written{0}, unchanged{0}, failed{0};
};

// Files saved in place, a run of them at a time through one batch job, so
// that they share its buffers and flushes. Each file is loaded and checked
// just before the batch, its outcome reported as the batch finishes it.
void SaveInPlace(const std::vector<std::string>& files, const Edits& edits, unsigned jobs,
                 CTermProgress* bar, IProgress& progress, SaveCounts& counts)
{
    constexpr size_t kPerRun = 64;
    RunFileRuns(files, jobs, kPerRun, bar, progress, [&](const FileRun& run, IProgress& inner) {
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
            if (!LoadEdited(*clip, files[i], edits, p))
                ++counts.failed;
            else if (!clip->HasEdits())
                ++counts.unchanged;
            else {
                clips.push_back(clip.get());
                which.push_back(i);
                loaded.push_back(std::move(clip));
                continue;
            }
            run.done(i);
        }
        errno = 0;
        RunSaveBatch(clips, p, [&](size_t k, const Result& r) {
            if (r) {
                ++counts.written;
            } else {
                ++counts.failed;
                ReportJob(files[which[k]], Job::Save, r);
            }
            run.done(which[k]);
            // The clip's file and buffers go as soon as it is done.
            loaded[k].reset();
        });
    });
}

int RunSave(const std::vector<std::string>& files, const Edits& albumEdits, const BatchOptions& opts,
            IProgress& progress, CTermProgress* bar)
{
    Edits edits;
    if (!ResolveAlbum(files, albumEdits, progress, edits))
        return kExitFailed;
    SaveCounts counts;
    COrderedOutput out(files.size());
    if (opts.outputDir.empty() && !opts.dryRun) {
        SaveInPlace(files, edits, Jobs(opts), bar, progress, counts);
    } else {
        RunFiles(files, Jobs(opts), bar, progress, [&](size_t i, IProgress& inner) {
            const std::string& path = files[i];
            // After an interrupt no other file is started.
            if (CaughtSignal())
                return out.Set(i, {});
            CStopOnSignal p(inner);
            CWaveFile clip;
            if (!LoadEdited(clip, path, edits, p)) {
                ++counts.failed;
                return out.Set(i, {});
            }
            const std::string target =
                opts.outputDir.empty() ? path : opts.outputDir + "/" + BaseName(path);
            // Into a folder, every file is written; in place, one without edits stays.
            const bool writes = !opts.outputDir.empty() || clip.HasEdits();
            if (opts.dryRun) {
                const int64_t peak = PredictPeak(clip, p);
                if (peak < 0) {
                    ReportError(path, texts::kNotWave, ReasonForInput(path));
                    ++counts.failed;
                    return out.Set(i, {});
                }
                ++(writes ? counts.written : counts.unchanged);
                return out.Set(i, std::string(writes ? "write" : "unchanged") + "\t" +
                                      std::to_string(peak) + "\t" + target + "\n");
            }
            out.Set(i, {});
            if (!writes) {
                ++counts.unchanged;
                return;
            }
            errno = 0;
            // The trims are set already; they are not set a second time.
            Result r = RunExportRegion(clip, target, p);
            if (r) {
                ++counts.written;
            } else {
                ++counts.failed;
                ReportJob(target, Job::Export, r);
            }
        });
    }
    if (!opts.quiet && !CaughtSignal()) {
        std::lock_guard<std::mutex> lock(OutputMutex());
        std::fprintf(stderr, "%s%zu %s, %zu unchanged, %zu failed\n", opts.dryRun ? "dry run: " : "",
                     counts.written.load(), opts.dryRun ? "to write" : "written",
                     counts.unchanged.load(), counts.failed.load());
    }
    return counts.failed ? kExitFailed : kExitOk;
}

int Finish(Job job, const Result& result, const std::string& out)
{
    if (result)
        return kExitOk;
    ReportJob(out, job, result);
    return kExitFailed;
}

int RunExportCommand(const std::vector<std::string>& files, const Edits& edits, const BatchOptions&,
                     IProgress& inner, CTermProgress*)
{
    const std::string& in = files[0];
    const std::string& out = files[1];
    CStopOnSignal progress(inner);
    CWaveFile clip;
    if (!LoadEdited(clip, in, edits, progress))
        return kExitFailed;
    // The trims, set once by the edits, stand for the two sliders of the
    // Skip Wave dialog.
    return Finish(Job::Export, RunExportRegion(clip, out, progress), out);
}

int RunJoinCommand(const std::vector<std::string>& files, const Edits& edits, const BatchOptions&,
                   IProgress& inner, CTermProgress*)
{
    CStopOnSignal progress(inner);
    const std::string& out = files[0];
    std::vector<std::unique_ptr<CWaveFile>> owned;
    std::vector<CWaveFile*> clips;
    bool loaded = true;
    for (size_t i = 1; i < files.size(); ++i) {
        owned.push_back(std::make_unique<CWaveFile>());
        loaded = Load(*owned.back(), files[i]) && loaded;
        clips.push_back(owned.back().get());
    }
    // A file that is not a WAV file would never have been listed: the join
    // of the others is not what was asked for.
    if (!loaded)
        return kExitFailed;
    size_t mismatch = 0;
    Result check = CheckJoin(clips, nullptr, nullptr, &mismatch);
    if (!check)
        return Finish(Job::Join, check, check.status == Status::Mismatch ? files[1 + mismatch] : out);
    Edits resolved;
    if (!ResolveAlbum({files.begin() + 1, files.end()}, edits, progress, resolved))
        return kExitFailed;
    for (size_t i = 0; i < clips.size(); ++i) {
        if (!ApplyEdits(*clips[i], resolved, progress)) {
            ReportNotWave(files[1 + i], *clips[i]);
            return kExitFailed;
        }
    }
    return Finish(Job::Join, RunJoin(clips, out, progress), out);
}

int RunLoudnessCommand(const std::vector<std::string>& files, const Edits& edits,
                       const BatchOptions& opts, IProgress& progress, CTermProgress*)
{
    Edits report = edits;
    report.json = opts.json;
    return RunLoudness(files, report, progress);
}

int RunPlayCommand(const std::vector<std::string>& files, const Edits& edits, const BatchOptions&,
                   IProgress& progress, CTermProgress*)
{
    CWaveFile clip;
    if (!LoadEdited(clip, files[0], edits, progress))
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
        ReportError(f, "named twice", "the same file as " + first + "; processed once");
    }
    return kept;
}

const Command kCommands[] = {
    {"info", texts::kCliHelpInfo, false, kOptJson, 1, SIZE_MAX, RunInfo},
    {"peak", texts::kCliHelpPeak, true, kOptJson | kOptJobs | kOptQuiet, 1, SIZE_MAX, RunPeak},
    {"save", texts::kCliHelpSave, true, kOptOutputDir | kOptDryRun | kOptJobs | kOptQuiet | kOptJson, 1,
     SIZE_MAX, RunSave},
    {"export", texts::kCliHelpExport, true, kOptQuiet | kOptJson, 2, 2, RunExportCommand},
    {"join", texts::kCliHelpJoin, true, kOptQuiet, 2, SIZE_MAX, RunJoinCommand},
    {"play", texts::kCliHelpPlay, true, 0, 1, 1, RunPlayCommand},
    {"loudness", texts::kCliHelpLoudness, true, kOptJson, 1, SIZE_MAX, RunLoudnessCommand},
};

std::string HelpText(const Command& cmd)
{
    std::string help = cmd.help;
    if (cmd.options)
        help += BatchHelp(cmd.options);
    if (cmd.edits)
        help += texts::kCliEdits;
    return help;
}

void PrintHelp(const Command& cmd, std::FILE* out)
{
    std::fputs(HelpText(cmd).c_str(), out);
}

bool IsHelp(const std::string& arg)
{
    return arg == "--help" || arg == "-h";
}

} // namespace

int Main(int argc, char** argv)
{
    if (argc < 2)
        return UsageError(texts::kCliUsage, "no command given");
    std::string name = argv[1];
    if (name == "--version" || name == "-V") {
        std::printf("kadrune-cli %s\n", KADRUNE_VERSION);
        return kExitOk;
    }
    if (IsHelp(name) || name == "help") {
        if (name == "help" && argc > 2) {
            for (const Command& cmd : kCommands)
                if (argv[2] == std::string(cmd.name)) {
                    PrintHelp(cmd, stdout);
                    return kExitOk;
                }
            return UsageError(texts::kCliUsage, std::string(texts::kCliUnknownCommand) + ": " + argv[2]);
        }
        std::fputs(texts::kCliUsage, stdout);
        return kExitOk;
    }

    const Command* cmd = nullptr;
    for (const Command& c : kCommands)
        if (name == c.name)
            cmd = &c;
    // As early as can be, so that an interrupt always finds them.
    const bool writes = cmd && (cmd->run == RunSave || cmd->run == RunExportCommand ||
                                cmd->run == RunJoinCommand);
    if (writes)
        CatchStopSignals();
    if (!cmd)
        return UsageError(texts::kCliUsage, std::string(texts::kCliUnknownCommand) + ": " + name);

    const std::string usage = HelpText(*cmd);

    Edits edits;
    BatchOptions opts;
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (int i = 2; i < argc;) {
        std::string arg = argv[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            files.push_back(arg);
            ++i;
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            ++i;
            continue;
        }
        if (IsHelp(arg)) {
            PrintHelp(*cmd, stdout);
            return kExitOk;
        }
        std::string error;
        BatchResult b = TakeBatchOption(argc, argv, i, cmd->options, opts, &error);
        if (b == BatchResult::Bad)
            return UsageError(usage.c_str(), error);
        if (b == BatchResult::Taken)
            continue;
        OptionResult r = cmd->edits ? TakeEdit(argc, argv, i, edits, &error)
                                    : OptionResult::NotAnEdit;
        if (r == OptionResult::Bad)
            return UsageError(usage.c_str(), error);
        if (r == OptionResult::NotAnEdit)
            return UsageError(usage.c_str(), std::string(texts::kCliUnknownOption) + ": " + arg);
    }
    if (files.size() < cmd->minFiles || files.size() > cmd->maxFiles)
        return UsageError(usage.c_str(), texts::kCliWrongCount);
    // The trims found are what a save or an export tells of each file.
    edits.trim.report = cmd->run == RunSave || cmd->run == RunExportCommand;
    edits.trim.json = opts.json;

    if (cmd->run == RunSave)
        files = DropDuplicates(files);
    if (!opts.outputDir.empty()) {
        // Two inputs of one name would overwrite each other's result.
        std::set<std::string> names;
        for (const std::string& f : files)
            if (!BaseName(f).empty() && !names.insert(BaseName(f)).second)
                return UsageError(usage.c_str(), "--output-dir: two files named " + BaseName(f));
    }

    // The bar only where someone watches it; scripts get clean output.
    CQuietProgress quiet;
    std::optional<CTermProgress> bar;
    if (!opts.quiet && isatty(STDERR_FILENO))
        bar.emplace(stderr);
    IProgress& progress = bar ? static_cast<IProgress&>(*bar) : quiet;
    const int status = cmd->run(files, edits, opts, progress, bar ? &*bar : nullptr);
    if (writes && CaughtSignal()) {
        // A job that was past its last block finished; say what stopped us.
        if (!g_interruptTold)
            ReportError("kadrune-cli", "interrupted", SignalName(CaughtSignal()));
        return ExitStatusFor(CaughtSignal());
    }
    return status;
}

} // namespace kadrune::cli
