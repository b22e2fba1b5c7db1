// SPDX-License-Identifier: MIT
// What apply learns from a scheduler: the shard from the task's index
// (--shards N, the index from SLURM_ARRAY_TASK_ID or JOB_COMPLETION_INDEX,
// so that resubmitting one task keeps its shard), the cores of a Slurm task,
// and where the journals live (--journal-dir, for sessions on read-only
// folders).
#pragma once

#include <string>

#include "cli/Batch.h"

namespace kadrune::cli {

// Takes "shards" or "journal-dir" with its value into opts: true when the
// name is one of them and the value is good; false with *error otherwise,
// *error empty when the name is neither. env: the environment to read (getenv when null).
bool SetShardOption(const std::string& name, const std::string& value, BatchOptions& opts,
                    std::string* error, const char* (*env)(const char*) = nullptr);

// The help lines of --shards and --journal-dir.
const char* ShardsHelp();

// SLURM_CPUS_PER_TASK when it is a count, else 0.
unsigned SchedulerCpus(const char* (*env)(const char*) = nullptr);

// The path the journals are named from: SESSION itself, or with
// --journal-dir the session's file name in that folder.
std::string JournalBase(const std::string& sessionPath, const BatchOptions& opts);

} // namespace kadrune::cli
