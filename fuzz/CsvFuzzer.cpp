// SPDX-License-Identifier: MIT
// The CSV of per-file edits, the --files-from list and the cgroup's CPU
// quota on any bytes; what reads must hold values in their ranges.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/CpuQuota.h"
#include "cli/EditsCsv.h"
#include "cli/FilesFrom.h"

using namespace kadrune::cli;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<CsvEntry> rows;
    std::string error;
    if (ParseEditsCsv(text, "/base", rows, &error)) {
        for (const CsvEntry& r : rows) {
            if (r.file.empty() || r.path.empty() || (r.edits.level && (*r.edits.level < 0 || *r.edits.level > kMaxLevel)) ||
                (r.edits.fadeIn && *r.edits.fadeIn > kMaxFade) || (r.edits.fadeOut && *r.edits.fadeOut > kMaxFade))
                std::abort();
        }
    } else if (error.empty()) {
        std::abort();
    }
    for (bool nul : {false, true})
        for (const std::string& name : SplitNames(text, nul))
            if (name.empty() || name.find(nul ? '\0' : '\n') != std::string::npos)
                std::abort();
    if (auto cpus = ParseCpuMax(text); cpus && !(*cpus > 0))
        std::abort();
    const size_t nl = text.find('\n');
    if (nl != std::string::npos)
        if (auto cpus = ParseCfsQuota(text.substr(0, nl), text.substr(nl + 1)); cpus && !(*cpus > 0))
            std::abort();
    if (DefaultJobs(unsigned(size % 64), ParseCpuMax(text)) < 1)
        std::abort();
    return 0;
}
