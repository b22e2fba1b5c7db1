// SPDX-License-Identifier: MIT
// What the progress window costs a job: the same jobs over one large file
// with a window that shows nothing (the reference), with the "Please wait"
// window draining the event loop after every block, and with it draining at
// most every few milliseconds (the program's setting). Offscreen unless
// QT_QPA_PLATFORM says otherwise.
//
// usage: wait_pump [MiB=128] [runs=3]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

#include <QApplication>

#include "dialogs/WaitDlg.h"
#include "jobs/Jobs.h"
#include "platform/Progress.h"
#include "wave/WaveFile.h"

using namespace kadrune;
using Clock = std::chrono::steady_clock;

namespace {

// Counts the steps, so the report can give the cost per block.
class CountingProgress : public IProgress {
public:
    explicit CountingProgress(IProgress& inner) : m_inner(inner) {}
    bool Begin(const std::string& text, uint64_t total) override { return m_inner.Begin(text, total); }
    bool Step(uint64_t pos) override
    {
        ++steps;
        return m_inner.Step(pos);
    }
    void End() override { m_inner.End(); }
    long steps = 0;

private:
    IProgress& m_inner;
};

double Best(int runs, const std::function<void()>& job)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        job();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const long mib = argc > 1 ? std::atol(argv[1]) : 128;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;

    const auto dir = std::filesystem::temp_directory_path();
    const std::string path = (dir / "kadrune-wait-pump.wav").string();
    const std::string out = (dir / "kadrune-wait-pump-out.wav").string();
    {
        CWaveWriter w;
        w.m_wfx = WaveFormat{kWaveFormatPcm, 2, 44100, 44100 * 4, 4, 16, 0};
        std::vector<uint8_t> block(1 << 20);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = uint8_t(i * 7 + (i >> 9));
        if (!w.CreateOutput(path)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        for (long i = 0; i < mib; ++i)
            w.WriteData(block.data(), int32_t(block.size()));
        if (!w.FinishOutput()) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    CWaveFile clip;
    if (!clip.SetFile(path)) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    clip.SetLevel(900); // so every block goes through the envelope

    struct Job {
        const char* name;
        std::function<void(IProgress&)> run;
    } jobs[] = {
        {"peak scan, 4096-byte blocks",
         [&](IProgress& p) {
             clip.SetPeak(-1);
             clip.ScanPeak(p);
         }},
        {"processed read, 16384-byte blocks",
         [&](IProgress& p) {
             std::vector<uint8_t> buf(kBlockSize);
             CRegionReader reader;
             if (!reader.Open(clip.Snapshot()))
                 return;
             CProgressScope scope(p);
             scope.Begin(clip.Path(), clip.RegionLength());
             uint32_t done = 0;
             for (int32_t n; (n = reader.ReadProcessed(buf.data(), kBlockSize)) > 0;) {
                 scope.Step(done);
                 done += uint32_t(n);
             }
         }},
        {"export, 16384-byte blocks (write and flush)",
         [&](IProgress& p) { (void)RunExport(clip, 0, clip.DataSize(), out, p); }},
    };

    std::printf("file: %ld MiB, best of %d interleaved runs\n", mib, runs);
    std::printf("%-44s %10s %10s %8s\n", "job / progress", "seconds", "us/block", "ratio");
    const int programInterval = CWaitDlg::PumpInterval();
    const int intervals[2] = {0, programInterval};
    for (const Job& job : jobs) {
        CQuietProgress quiet;
        CountingProgress counted(quiet);
        job.run(counted); // warm the page cache
        const long blocks = counted.steps;
        // Interleaved, so that a busy moment of the machine hits all three alike.
        double best[3] = {1e30, 1e30, 1e30};
        for (int r = 0; r < runs; ++r) {
            best[0] = std::min(best[0], Best(1, [&] { job.run(quiet); }));
            for (int k = 0; k < 2; ++k) {
                CWaitDlg::SetPumpInterval(intervals[k]);
                best[1 + k] = std::min(best[1 + k], Best(1, [&] {
                    CWaitDlg dlg(nullptr);
                    job.run(dlg);
                }));
            }
        }
        CWaitDlg::SetPumpInterval(programInterval);
        std::printf("%-44s %10.3f %10.2f %8s\n", job.name, best[0], best[0] * 1e6 / blocks, "1.00");
        for (int k = 0; k < 2; ++k) {
            char label[64];
            if (intervals[k] == 0)
                std::snprintf(label, sizeof label, "  window, drain every block");
            else
                std::snprintf(label, sizeof label, "  window, drain every >= %d ms", intervals[k]);
            std::printf("%-44s %10.3f %10.2f %8.2f\n", label, best[1 + k],
                        best[1 + k] * 1e6 / blocks, best[1 + k] / best[0]);
        }
    }

    // The window's own cost per step, with no job around it.
    const long steps = 200000;
    std::printf("\n%-44s %10s\n", "steps alone", "us/step");
    for (int interval : intervals) {
        CWaitDlg::SetPumpInterval(interval);
        const double t = Best(runs, [&] {
            CWaitDlg dlg(nullptr);
            dlg.Begin("steps", uint32_t(steps));
            for (long i = 0; i < steps; ++i)
                dlg.Step(uint32_t(i));
            dlg.End();
        });
        char label[64];
        std::snprintf(label, sizeof label, "  drain %s%d ms", interval ? "every >= " : "every block, ",
                      interval);
        std::printf("%-44s %10.3f\n", label, t * 1e6 / steps);
    }
    CWaitDlg::SetPumpInterval(programInterval);
    std::filesystem::remove(path);
    std::filesystem::remove(out);
    return 0;
}
