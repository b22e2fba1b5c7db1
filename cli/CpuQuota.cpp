// SPDX-License-Identifier: MIT
#include "CpuQuota.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "cli/Edits.h"

namespace kadrune::cli {

namespace {

std::string Trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return {};
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

std::optional<double> Ratio(const std::string& quota, const std::string& period)
{
    int64_t q = 0, p = 0;
    if (!ParseInt(quota, 1, INT64_C(999999999999), q) || !ParseInt(period, 1, INT64_C(999999999999), p))
        return std::nullopt;
    return double(q) / double(p);
}

std::string ReadSmall(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    return in || in.eof() ? text : std::string();
}

void Tighten(std::optional<double>& limit, std::optional<double> v)
{
    if (v && (!limit || *v < *limit))
        limit = v;
}

} // namespace

std::optional<double> ParseCpuMax(const std::string& text)
{
    std::istringstream in(Trim(text));
    std::string quota, period, rest;
    if (!(in >> quota >> period) || (in >> rest) || quota == "max")
        return std::nullopt;
    return Ratio(quota, period);
}

std::optional<double> ParseCfsQuota(const std::string& quota, const std::string& period)
{
    const std::string q = Trim(quota);
    if (q == "-1")
        return std::nullopt;
    return Ratio(q, Trim(period));
}

std::optional<double> CgroupCpuLimit(const std::string& procSelfCgroup, const std::string& cgroupRoot)
{
    namespace fs = std::filesystem;
    std::optional<double> limit;
    std::istringstream lines(procSelfCgroup);
    for (std::string line; std::getline(lines, line);) {
        // id:controllers:path
        const size_t a = line.find(':');
        const size_t b = a == std::string::npos ? a : line.find(':', a + 1);
        if (b == std::string::npos)
            continue;
        const std::string controllers = line.substr(a + 1, b - a - 1);
        const fs::path rel = fs::path(line.substr(b + 1)).relative_path().lexically_normal();
        if (rel.string().find("..") != std::string::npos)
            continue;
        std::vector<fs::path> bases;
        if (controllers.empty()) {
            bases.push_back(fs::path(cgroupRoot));
        } else {
            std::istringstream names(controllers);
            bool cpu = false;
            for (std::string n; std::getline(names, n, ',');)
                cpu = cpu || n == "cpu";
            if (!cpu)
                continue;
            bases.push_back(fs::path(cgroupRoot) / controllers);
            bases.push_back(fs::path(cgroupRoot) / "cpu");
        }
        for (const fs::path& base : bases) {
            // The group and each of its ancestors may set a quota.
            for (fs::path dir = base / rel;; dir = dir.parent_path()) {
                if (controllers.empty())
                    Tighten(limit, ParseCpuMax(ReadSmall(dir / "cpu.max")));
                else
                    Tighten(limit, ParseCfsQuota(ReadSmall(dir / "cpu.cfs_quota_us"),
                                                 ReadSmall(dir / "cpu.cfs_period_us")));
                if (dir == base || !dir.has_relative_path() || dir.parent_path() == dir)
                    break;
            }
        }
    }
    return limit;
}

unsigned DefaultJobs(unsigned cores, std::optional<double> limit)
{
    unsigned n = cores ? cores : 1;
    if (limit && std::isfinite(*limit) && *limit > 0) {
        const double up = std::ceil(*limit - 1e-9);
        if (up < double(n))
            n = up < 1 ? 1 : unsigned(up);
    }
    return n;
}

} // namespace kadrune::cli
