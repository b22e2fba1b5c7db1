// SPDX-License-Identifier: MIT
#include "Shards.h"

#include <cstdlib>

#include "cli/Edits.h"

namespace kadrune::cli {

namespace {

const char* Env(const char* (*env)(const char*), const char* name)
{
    return env ? env(name) : std::getenv(name);
}

} // namespace

bool SetShardOption(const std::string& name, const std::string& value, BatchOptions& opts,
                    std::string* error, const char* (*env)(const char*))
{
    error->clear();
    if (name == "journal-dir") {
        if (value.empty()) {
            *error = "--journal-dir: a folder is expected";
            return false;
        }
        opts.journalDir = value;
        return true;
    }
    if (name != "shards")
        return false;
    int64_t n = 0;
    if (!ParseInt(value, 1, 1000000, n)) {
        *error = "--shards: a count of 1 or more is expected: " + value;
        return false;
    }
    // The count is the script's, never the scheduler's: a task submitted
    // again on its own (sbatch --array=7) sees a count of 1 but keeps its index.
    const char* from = "SLURM_ARRAY_TASK_ID";
    const char* index = Env(env, from);
    if (!index || !*index) {
        from = "JOB_COMPLETION_INDEX";
        index = Env(env, from);
    }
    if (!index || !*index) {
        *error = "--shards: neither SLURM_ARRAY_TASK_ID nor JOB_COMPLETION_INDEX is set";
        return false;
    }
    int64_t k = -1;
    if (!ParseInt(index, 0, n - 1, k)) {
        *error = "--shards " + value + ": " + from + " is " + index + ", not 0 to " +
                 std::to_string(n - 1);
        return false;
    }
    opts.shardIndex = unsigned(k);
    opts.shardCount = unsigned(n);
    return true;
}

const char* ShardsHelp()
{
    return "  --shards N        shard K of N, K being this task's index: SLURM_ARRAY_TASK_ID or\n"
           "                    JOB_COMPLETION_INDEX (0-based), so a task run again keeps its shard\n"
           "  --journal-dir DIR the journals in DIR instead of beside SESSION\n";
}

unsigned SchedulerCpus(const char* (*env)(const char*))
{
    const char* v = Env(env, "SLURM_CPUS_PER_TASK");
    int64_t n = 0;
    if (!v || !ParseInt(v, 1, 1024, n))
        return 0;
    return unsigned(n);
}

std::string JournalBase(const std::string& sessionPath, const BatchOptions& opts)
{
    if (opts.journalDir.empty())
        return sessionPath;
    const size_t slash = sessionPath.rfind('/');
    const std::string name = slash == std::string::npos ? sessionPath : sessionPath.substr(slash + 1);
    std::string dir = opts.journalDir;
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir == "/" ? "/" + name : dir + "/" + name;
}

} // namespace kadrune::cli
