// SPDX-License-Identifier: MIT
#include "Limiter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kadrune {

namespace {

// The gain a peak needs at a level: 1 when it stays under the ceiling.
double Depth(const LimiterPlan& plan, const LimiterPeak& p, int32_t level)
{
    const double at = double(p.peak) * double(level) / 1000.0;
    return at > plan.ceiling ? plan.ceiling / at : 1.0;
}

} // namespace

// How fast the gain comes back after a dip's hold: 10 dB per 50 ms.
constexpr double kReleaseDbPerSecond = 200.0;

LimiterPlan LimiterSettings(uint32_t rate, double ceilingDbtp)
{
    LimiterPlan plan;
    plan.ceiling = std::pow(10.0, ceilingDbtp / 20.0);
    plan.attack = std::max(1u, uint32_t(std::lround(rate * 0.002)));
    plan.hold = 12;
    plan.releaseDbPerFrame = kReleaseDbPerSecond / double(std::max(1u, rate));
    return plan;
}

namespace {

double DeepestDb(const LimiterPlan& plan, int32_t level)
{
    const double at = double(plan.top) * double(level) / 1000.0;
    return at > plan.ceiling ? 20.0 * std::log10(plan.ceiling / at) : 0.0;
}

} // namespace

void GatherPeaks(LimiterPlan& plan, std::vector<LimiterPeak> peaks)
{
    // One entry per stretch of `span` frames, with its highest peak: the
    // hold then covers the whole stretch.
    plan.span = std::max(1u, plan.hold);
    plan.peaks.clear();
    plan.top = 0;
    for (const LimiterPeak& p : peaks) {
        plan.top = std::max(plan.top, p.peak);
        const uint64_t start = p.frame / plan.span * plan.span;
        if (!plan.peaks.empty() && plan.peaks.back().frame == start)
            plan.peaks.back().peak = std::max(plan.peaks.back().peak, p.peak);
        else
            plan.peaks.push_back({start, p.peak});
    }
}

bool LimiterGains(const LimiterPlan& plan, int32_t level, uint64_t first, size_t count, float* out)
{
    if (plan.peaks.empty() || count == 0)
        return false;
    const double deepest = DeepestDb(plan, level);
    if (deepest >= 0)
        return false;
    const uint64_t span = std::max(1u, plan.span);
    const uint64_t ahead = uint64_t(plan.hold) + plan.attack; // an entry's reach before it
    const uint64_t after = span - 1 + plan.hold;              // its hold past its frame
    // Far enough back that a dip before it has come back to unity by `first`.
    const uint64_t back = after + uint64_t(std::ceil(-deepest / plan.releaseDbPerFrame)) + 1;
    const uint64_t lo = first > back ? first - back : 0;
    const uint64_t end = first + count, hi = end + ahead;
    auto from = std::lower_bound(plan.peaks.begin(), plan.peaks.end(), lo > after ? lo - after : 0,
                                 [](const LimiterPeak& p, uint64_t f) { return p.frame < f; });
    // What each frame needs: the holds at their depths and the attacks
    // before them (linear in gain, within the look-ahead).
    std::vector<float> need;
    bool any = false;
    for (auto it = from; it != plan.peaks.end() && it->frame < hi + plan.hold; ++it) {
        const double r = Depth(plan, *it, level);
        if (r >= 1.0)
            continue;
        if (!any) {
            need.assign(size_t(hi - lo), 1.0f);
            any = true;
        }
        const int64_t f = int64_t(it->frame), h = plan.hold, a = plan.attack;
        const int64_t stop = std::min<int64_t>(int64_t(hi), f + int64_t(after) + 1);
        for (int64_t n = std::max<int64_t>(int64_t(lo), f - h - a); n < stop; ++n) {
            const float g = n >= f - h ? float(r) : float(1.0 - (1.0 - r) * double(n - (f - h - a) + 1) / double(a));
            float& v = need[size_t(n - int64_t(lo))];
            v = std::min(v, g);
        }
    }
    if (!any)
        return false;
    // The release: back towards unity at a fixed rate in dB after every dip.
    const float up = float(std::pow(10.0, plan.releaseDbPerFrame / 20.0));
    float env = 1.0f;
    bool dips = false;
    for (uint64_t n = lo; n < end; ++n) {
        env = std::min(std::min(1.0f, env * up), need[size_t(n - lo)]);
        if (n >= first) {
            out[size_t(n - first)] = env;
            dips = dips || env < 1.0f;
        }
    }
    return dips;
}

LimiterEffect LimiterEffectAt(const LimiterPlan& plan, int32_t level, uint32_t rate)
{
    LimiterEffect e;
    uint64_t under = 0, reachedTo = 0;
    for (const LimiterPeak& p : plan.peaks) {
        const double r = Depth(plan, p, level);
        if (r >= 1.0)
            continue;
        const double rDb = 20.0 * std::log10(r);
        e.deepestDb = std::min(e.deepestDb, rDb);
        const uint64_t before = uint64_t(plan.hold) + plan.attack;
        const uint64_t from = std::max(p.frame > before ? p.frame - before : 0, reachedTo);
        const uint64_t to = p.frame + std::max(1u, plan.span) - 1 + plan.hold +
                            uint64_t(std::ceil(-rDb / plan.releaseDbPerFrame)) + 1;
        if (to > from)
            under += to - from;
        reachedTo = std::max(reachedTo, to);
    }
    e.seconds = rate ? double(under) / double(rate) : 0;
    return e;
}

} // namespace kadrune
