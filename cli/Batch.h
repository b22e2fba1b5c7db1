// SPDX-License-Identifier: MIT
// The options that shape how a command works through its files, and the
// runner that works through them, several at once with -j.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/Progress.h"

namespace kadrune::cli {

class CTermProgress;

struct BatchOptions {
    bool quiet = false;
    bool verbose = false;   // the summary names each file saved; loudness: the header
    bool header = false;    // --header: a first line naming the text columns
    bool json = false;
    bool dryRun = false;
    bool force = false;     // an existing output may be replaced
    bool nulls = false;     // a NUL follows each file name in text output
    unsigned jobs = 0;      // 0: the number of cores
    std::string outputDir;
    std::string doneList; // --done-list FILE
    std::string output;     // join -o
    unsigned shardIndex = 0, shardCount = 0; // --shard K/N; 0: no shard
    std::string journalDir;                  // --journal-dir (cli/Shards.h)
    std::string filesFrom;                   // --files-from; "-": standard input
    bool filesFromNul = false;               // -0: its names end in NUL
    bool allowOutside = false;               // a CSV may name files outside its folder
};

// Which batch options a command takes.
enum BatchOption : unsigned {
    kOptQuiet = 1,
    kOptJson = 2,
    kOptDryRun = 4,
    kOptJobs = 8,
    kOptOutputDir = 16,
    kOptForce = 32,
    kOptOutput = 64,
    kOptNull = 128,
    kOptDoneList = 256,
    kOptShard = 512,
    kOptVerbose = 1024,
    kOptHeader = 2048, // loudness: -v is --header
    kOptAllowOutside = 4096,
};

enum class BatchResult { NotABatchOption, Taken, Bad };

// The help lines of the options in `allowed`.
std::string BatchHelp(unsigned allowed);

// The cores this process may run on, no more than its cgroup's CPU quota allows.
unsigned CoreCount();

// Runs work(i, progress) for every file, at most `jobs` at once. Entries that
// name the same file run one after the other in their order, never at once.
// bar, when given, shows "file n/N" and the overall progress.
void RunFiles(const std::vector<std::string>& files, unsigned jobs, CTermProgress* bar,
              IProgress& quiet, const std::function<void(size_t, IProgress&)>& work);

// A run of files handed to one worker at once, in their order.
struct FileRun {
    std::vector<size_t> indices;
    // Call around each file's work; they move the bar's "file n/N".
    std::function<void(size_t)> begun;
    std::function<void(size_t)> done;
};

// The same, handing each worker runs of up to `perRun` files (a batch job
// shares work across its files). Entries naming one file stay in one run.
void RunFileRuns(const std::vector<std::string>& files, unsigned jobs, size_t perRun,
                 CTermProgress* bar, IProgress& quiet,
                 const std::function<void(const FileRun&, IProgress&)>& work);

// Prints results in the files' order as they complete, whatever order the
// workers finish in.
class COrderedOutput {
public:
    explicit COrderedOutput(size_t count) : m_texts(count), m_ready(count, false) {}
    // Text that goes out just before index's own (a file's trim line before
    // its save line).
    void Before(size_t index, const std::string& text);
    void Set(size_t index, std::string text);

private:
    std::vector<std::string> m_texts;
    std::vector<bool> m_ready;
    size_t m_next = 0;
};

} // namespace kadrune::cli
