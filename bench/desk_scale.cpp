// SPDX-License-Identifier: MIT
// The desk at many rows: each command a user runs over the whole list, at
// 2,000 rows (the reference, measured in the same run) and at larger
// counts. For each step it prints the cost per row as a ratio against the
// reference's cost per row, and the longest stall: the longest time the
// event loop went without running (what a window manager's ping and a
// Cancel wait for). Also the heap per idle listed row. The real progress
// windows; offscreen unless QT_QPA_PLATFORM says otherwise.
//
// usage: desk_scale [folder] [rows...]   (default 2000 20000 100000)
// Targets: every ratio at most 1.2, every stall under 100 ms, at most
// 1024 bytes per idle listed row.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QItemSelectionModel>
#include <QTimer>

#include "dialogs/TrimSilenceDlg.h"
#include "dialogs/UserPrompts.h"
#include "view/ClipCommands.h"
#include "view/ClipListModel.h"
#include "view/KadruneView.h"
#include "wave/RowTexts.h"

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

size_t HeapInUse()
{
    struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// The real windows; the Trim Silence dialog answered, failures printed.
class BenchPrompts : public kadrune::CQtPrompts {
public:
    using CQtPrompts::CQtPrompts;
    void ShowMessage(const QString& text) override
    {
        std::fprintf(stderr, "box: %s\n", qPrintable(text.left(200)));
    }
    int ExecTrimSilenceDlg(kadrune::CTrimSilenceDlg& dlg) override
    {
        dlg.m_options = {-40, 0.0, kadrune::TrimEnds::Both};
        return QDialog::Accepted;
    }
};

// The longest time between two turns of the event loop while a step runs:
// a zero timer fires on every turn, the progress windows' pumps included.
class StallMeter {
public:
    StallMeter()
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
    }
    void Start()
    {
        m_longest = 0;
        m_last = Clock::now();
        m_timer.start();
    }
    double Stop()
    {
        Tick();
        m_timer.stop();
        return m_longest;
    }

private:
    void Tick()
    {
        const auto now = Clock::now();
        m_longest = std::max(m_longest, std::chrono::duration<double>(now - m_last).count());
        m_last = now;
    }
    QTimer m_timer;
    Clock::time_point m_last;
    double m_longest = 0;
};

void Put(std::string& s, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        s.push_back(char((v >> (8 * i)) & 0xFF));
}

// 0.1 s of 16-bit mono at 8 kHz: 20 ms of silence, a tone, 20 ms of silence;
// each file's tone differs so Normalize changes every level.
std::string SmallWav(size_t i)
{
    std::string data;
    for (int n = 0; n < 800; ++n) {
        const int amp = 2000 + int(i % 5000);
        const int v = n < 160 || n >= 640 ? 0 : ((n / 4) % 2 ? amp : -amp);
        Put(data, uint16_t(int16_t(v)), 2);
    }
    std::string s = "RIFF";
    Put(s, uint32_t(36 + data.size()), 4);
    s += "WAVEfmt ";
    Put(s, 16, 4);
    Put(s, 1, 2);
    Put(s, 1, 2);
    Put(s, 8000, 4);
    Put(s, 16000, 4);
    Put(s, 2, 2);
    Put(s, 16, 2);
    s += "data";
    Put(s, uint32_t(data.size()), 4);
    return s + data;
}

struct Measured {
    double seconds = 0;
    double stall = 0;
};

struct RunResult {
    std::map<std::string, Measured> steps;
    double bytesPerRow = 0;
};

const char* const kSteps[] = {"list",     "select all", "sort",  "normalize", "measure",
                              "trim silence", "undo",   "redo",  "delete",    "undo delete",
                              "save"};

RunResult RunDesk(const std::vector<QString>& all, size_t rows)
{
    RunResult out;
    kadrune::CKadruneView view;
    BenchPrompts prompts(&view);
    view.SetPrompts(&prompts);
    view.resize(1000, 700);
    view.show();
    QApplication::processEvents();
    kadrune::CClipCommands& commands = view.Commands();
    kadrune::CClipListModel& model = view.Model();
    StallMeter meter;
    const auto step = [&](const char* name, const std::function<void()>& run) {
        QApplication::processEvents();
        meter.Start();
        const auto t0 = Clock::now();
        run();
        QApplication::processEvents(); // the list as it paints after the step
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        out.steps[name] = {seconds, meter.Stop()};
    };

    const QStringList paths(all.begin(), all.begin() + std::ptrdiff_t(rows));
    const size_t heap0 = HeapInUse();
    step("list", [&] {
        std::unique_ptr<kadrune::IProgress> window = prompts.CreateProgress(&view);
        commands.AddWaves(paths, window.get());
    });
    if (size_t(model.Count()) != rows)
        std::fprintf(stderr, "only %d of %zu files listed\n", model.Count(), rows);
    malloc_trim(0);
    out.bytesPerRow = double(HeapInUse() - heap0) / double(rows);

    step("select all", [&] { view.selectAll(); });
    // By name, then again: the rows turn over.
    step("sort", [&] {
        view.OnColumnClick(kadrune::kColFileName);
        QApplication::processEvents();
        view.OnColumnClick(kadrune::kColFileName);
    });
    step("normalize", [&] { commands.OnWaveNormalize(); });
    step("measure", [&] { commands.OnWaveMeasure(); });
    step("trim silence", [&] { commands.OnWaveTrimSilence(); });
    step("undo", [&] { commands.OnEditUndo(); });
    step("redo", [&] { commands.OnEditRedo(); });
    step("delete", [&] { commands.OnEditDelete(); });
    step("undo delete", [&] { commands.OnEditUndo(); });
    step("save", [&] { commands.OnFileSave(); });
    if (model.Count() != 0)
        std::fprintf(stderr, "%d rows not saved\n", model.Count());
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "kadrune-desk";
    std::vector<size_t> counts;
    for (int i = 2; i < argc; ++i)
        counts.push_back(size_t(std::atol(argv[i])));
    if (counts.empty())
        counts = {20000, 100000};
    counts.insert(counts.begin(), 2000); // the reference comes first
    const size_t most = *std::max_element(counts.begin(), counts.end());

    fs::create_directories(folder);
    std::vector<QString> all;
    for (size_t i = 0; i < most; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "take%06zu.wav", i);
        all.push_back(QString::fromStdString((folder / name).string()));
    }
    // Every run saves its files; each run gets them written fresh.
    const auto write = [&](size_t rows) {
        for (size_t i = 0; i < rows; ++i) {
            std::ofstream f(all[i].toStdString(), std::ios::binary | std::ios::trunc);
            f << SmallWav(i);
        }
    };

    std::vector<RunResult> results;
    for (size_t rows : counts) {
        write(rows);
        results.push_back(RunDesk(all, rows));
    }

    std::printf("%-14s", "step");
    for (size_t rows : counts)
        std::printf("  %8zu rows: s  ratio  stall ms", rows);
    std::printf("\n");
    const RunResult& ref = results.front();
    for (const char* name : kSteps) {
        std::printf("%-14s", name);
        for (size_t k = 0; k < counts.size(); ++k) {
            const Measured& m = results[k].steps.at(name);
            const double perRow = m.seconds / double(counts[k]);
            const double refPerRow = ref.steps.at(name).seconds / double(counts.front());
            std::printf("  %17.3f %6.2f %9.1f", m.seconds, perRow / refPerRow, m.stall * 1000);
        }
        std::printf("\n");
    }
    std::printf("%-14s", "bytes/row");
    for (size_t k = 0; k < counts.size(); ++k)
        std::printf("  %34.0f", results[k].bytesPerRow);
    std::printf("\n");
    fs::remove_all(folder);
    return 0;
}
