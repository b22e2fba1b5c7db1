// SPDX-License-Identifier: MIT
#include "Batch.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <sched.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "cli/CpuQuota.h"
#include "cli/Edits.h"
#include "cli/Errors.h"
#include "cli/FilesFrom.h"
#include "cli/Shards.h"
#include "cli/TermProgress.h"

namespace kadrune::cli {

// Spreads a command's files over threads, prints their results in input order, and supplies the
// matching help text and default thread count. RunFiles is a thin layer over RunFileRuns, which
// groups entries by file identity, packs the groups into runs and lets workers draw runs from a
// shared counter. Workers may finish in any order, so callers hand their text to COrderedOutput,
// which holds it until all earlier indices are set. Its state is guarded by the process's output
// mutex, the same lock that covers the printing.
std::string BatchHelp(unsigned allowed)
{
    std::string h = "\noptions:\n";
    if (allowed & kOptOutput)
        h += "  -o, --output OUT  the file to write\n";
    if (allowed & kOptForce)
        h += "  -f, --force       replace the output when it exists\n";
    if (allowed & kOptOutputDir)
        h += "  --output-dir DIR  write the results into DIR (made when missing) under the\n"
             "                    same names and leave the originals alone; every file is\n"
             "                    written there, and files already there are replaced\n";
    if (allowed & kOptDoneList)
        h += "  --done-list FILE  append the name of each file to FILE once its new content\n"
             "                    is on disk, so that a run cut short can skip them\n"
             "                    when run again\n";
    if (allowed & kOptDryRun)
        h += "  -n, --dry-run     write nothing; run every check of the real run and print\n"
             "                    for each file what would happen, as told above\n";
    if (allowed & kOptJobs)
        h += "  -j, --jobs N      work on N files at once (default: the cores this process\n"
             "                    may use, within its cgroup's CPU quota);\n"
             "                    each file is still replaced atomically\n";
    if (allowed & kOptJson)
        h += "  --json            one JSON object per file, one per line (JSON Lines)\n";
    h += "  -0, --null        end each file name with a NUL instead of a tab or newline;\n"
         "                    the names of --files-from end in NUL too\n";
    if (allowed & kOptShard)
        h += "  --shard K/N       only every N-th file of the session, from the K-th (0-based);\n"
             "                    each shard keeps a journal of its own\n";
    if (allowed & kOptShard)
        h += ShardsHelp();
    h += "  --files-from FILE read more file names from FILE, one a line (-: standard input)\n";
    if (allowed & kOptQuiet)
        h += "  -q, --quiet       no progress bar and no summary; errors are still printed\n";
    // Both options spell their short form -v, so a command that allows both, as loudness does,
    // lists only --header.
    if (allowed & kOptHeader)
        h += "  -v, --header      a first line naming the columns (the JSON keys)\n";
    else if (allowed & kOptVerbose)
        h += "  -v, --verbose     the summary names each file saved, one a line\n";
    if (allowed & kOptAllowOutside)
        h += "  --allow-outside   a CSV may name files outside its own folder (an absolute\n"
             "                    path or ..); a session, which holds identities, always may\n";
    return h;
}

// Starts from the affinity mask, falls back to the online processors, lowers that to the
// scheduler's share, and leaves the cgroup quota to DefaultJobs.
unsigned CoreCount()
{
    unsigned cores = 0;
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        cores = unsigned(CPU_COUNT(&set));
    // Used only when the affinity call failed or gave an empty mask; an unknown count (-1) becomes
    // 1, so cores is at least 1 from here on.
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    if (!cores)
        cores = n > 0 ? unsigned(n) : 1;
    // A Slurm task's CPUs: the scheduler need not pin the task to them.
    if (const unsigned task = SchedulerCpus(); task && task < cores)
        cores = task;
    // If this cannot be opened, text stays empty and CgroupCpuLimit gets an empty string.
    std::ifstream self("/proc/self/cgroup");
    std::stringstream text;
    text << self.rdbuf();
    return DefaultJobs(cores, CgroupCpuLimit(text.str(), "/sys/fs/cgroup"));
}

void RunFiles(const std::vector<std::string>& files, unsigned jobs, CTermProgress* bar,
              IProgress& quiet, const std::function<void(size_t, IProgress&)>& work)
{
    // With perRun 1 each group becomes its own run: for a, b and a hard link to a, the runs are
    // {0, 2} and {1}.
    RunFileRuns(files, jobs, 1, bar, quiet, [&](const FileRun& run, IProgress& progress) {
        for (size_t i : run.indices) {
            run.begun(i);
            work(i, progress);
            run.done(i);
        }
    });
}

void RunFileRuns(const std::vector<std::string>& files, unsigned jobs, size_t perRun,
                 CTermProgress* bar, IProgress& quiet,
                 const std::function<void(const FileRun&, IProgress&)>& work)
{
    // Entries naming one file (by device and inode) form a group that one
    // worker takes whole, so no two workers ever write the same file.
    std::vector<std::vector<size_t>> groups;
    std::map<std::pair<dev_t, ino_t>, size_t> byId;
    for (size_t i = 0; i < files.size(); ++i) {
        struct stat st;
        // stat follows links, so a symlink and its target share a group. A name that cannot be
        // looked up still gets a group of its own below, so work sees it and can report it.
        if (stat(files[i].c_str(), &st) == 0) {
            auto [it, added] = byId.emplace(std::make_pair(st.st_dev, st.st_ino), groups.size());
            if (!added) {
                groups[it->second].push_back(i);
                continue;
            }
        }
        groups.push_back({i});
    }
    // Whole groups, in order, up to perRun entries a run (a larger group
    // makes a run of its own), and enough runs for every worker.
    if (jobs > 1)
        perRun = std::min<size_t>(perRun, (files.size() + jobs - 1) / jobs);
    // For 10 files, 4 jobs and perRun 64, the line above gives (10 + 3) / 4 = 3, so runs of 3, 3,
    // 3 and 1. With no files it gives 0, which is raised to 1 here.
    perRun = std::max<size_t>(perRun, 1);
    std::vector<FileRun> runs;
    for (const auto& g : groups) {
        // Groups are never split: sizes 1, 3, 1 with perRun 2 make three runs of 1, 3 and 1
        // entries.
        if (runs.empty() || runs.back().indices.size() + g.size() > perRun)
            runs.emplace_back();
        runs.back().indices.insert(runs.back().indices.end(), g.begin(), g.end());
    }
    if (bar)
        bar->SetFiles(files.size());
    for (FileRun& run : runs) {
        // Both callbacks refer to this call's parameters, so work must not keep them after
        // RunFileRuns returns.
        run.begun = [&](size_t i) {
            if (bar)
                bar->FileBegun(files[i]);
        };
        run.done = [&](size_t) {
            if (bar)
                bar->FileDone();
        };
    }

    // Nothing to share out: the caller's thread does it all and can use the bar or quiet directly.
    if (jobs <= 1 || runs.size() <= 1) {
        IProgress& progress = bar ? static_cast<IProgress&>(*bar) : quiet;
        for (const FileRun& run : runs)
            work(run, progress);
        return;
    }

    std::atomic<size_t> next{0};
    auto worker = [&]() {
        std::unique_ptr<IProgress> slot = bar ? bar->Slot() : nullptr;
        // The jobs' steps drain nothing on a worker: only the player posts.
        struct CSilent : IProgress {
            bool Begin(const std::string&, uint64_t) override { return true; }
            bool Step(uint64_t) override { return true; }
            void End() override {}
        } silent;
        IProgress& progress = slot ? *slot : static_cast<IProgress&>(silent);
        // fetch_add gives each run to exactly one worker, and a worker held up by a long run does
        // not delay the others.
        for (size_t r; (r = next.fetch_add(1)) < runs.size();)
            work(runs[r], progress);
    };
    const size_t count = std::min<size_t>(jobs, runs.size());
    std::vector<std::thread> threads;
    for (size_t t = 1; t < count; ++t)
        threads.emplace_back(worker);
    // The calling thread is one of the workers: 8 jobs and 3 runs start only 2 threads.
    worker();
    // runs, next and worker are locals the threads use by reference, so all must end before this
    // returns.
    for (std::thread& t : threads)
        t.join();
}

// Call it before the same index's Set: once m_next has passed an index, nothing prints what is
// added to it.
void COrderedOutput::Before(size_t index, const std::string& text)
{
    std::lock_guard<std::mutex> lock(OutputMutex());
    m_texts[index] += text;
}

// Each index needs a Set, even with empty text, or every later result stays held back.
void COrderedOutput::Set(size_t index, std::string text)
{
    std::lock_guard<std::mutex> lock(OutputMutex());
    m_texts[index] += text;
    m_ready[index] = true;
    // If index 1 is set first, m_ready[0] stops the loop at once; setting 0 then prints 0 and 1
    // together.
    for (; m_next < m_texts.size() && m_ready[m_next]; ++m_next) {
        WriteResultLocked(m_texts[m_next]);
        m_texts[m_next].clear();
    }
}

} // namespace kadrune::cli
