// SPDX-License-Identifier: MIT
// The CPU time this process may use: the cgroup's quota, which a container
// or a batch scheduler sets without changing the cores it may run on.
#pragma once

#include <optional>
#include <string>

namespace kadrune::cli {

// "max 100000" or "150000 100000" (cgroup v2 cpu.max): CPUs as quota / period;
// nothing when unlimited or not understood.
std::optional<double> ParseCpuMax(const std::string& text);
// cgroup v1: cpu.cfs_quota_us (-1: unlimited) and cpu.cfs_period_us.
std::optional<double> ParseCfsQuota(const std::string& quota, const std::string& period);

// The tightest CPU limit on the cgroup named in `procSelfCgroup` (the text of
// /proc/self/cgroup) and its ancestors, looked up under cgroupRoot.
std::optional<double> CgroupCpuLimit(const std::string& procSelfCgroup, const std::string& cgroupRoot);

// Workers for a default -j: the cores this process may run on, no more than its
// cgroup's quota allows (rounded up), at least one.
unsigned DefaultJobs(unsigned cores, std::optional<double> limit);

} // namespace kadrune::cli
