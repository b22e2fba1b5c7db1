// SPDX-License-Identifier: MIT
#include "MeasurePool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace kadrune {

namespace {

// What a worker has said of one item.
struct Board {
    // Guarded by the mutex below. An item may be finished without having begun, when its scan
    // returns before calling Begin or is skipped after a stop.
    struct Item {
        bool begun = false, finished = false;
        std::string text;
        uint64_t total = 0, pos = 0;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Item> items;
    // Atomic because workers read it without holding the mutex.
    std::atomic<bool> stop{false};
};

// The progress a worker's scan sees: it posts to the board and turns false once stop is set, so
// the caller's own IProgress is never called from a worker.
class PostedProgress : public IProgress {
public:
    PostedProgress(Board& board, size_t index) : m_board(board), m_index(index) {}
    bool Begin(const std::string& text, uint64_t total) override
    {
        {
            std::lock_guard<std::mutex> lock(m_board.mutex);
            Board::Item& it = m_board.items[m_index];
            it.begun = true;
            it.text = text;
            it.total = total;
        }
        m_board.changed.notify_all();
        return !m_board.stop;
    }
    bool Step(uint64_t pos) override
    {
        {
            std::lock_guard<std::mutex> lock(m_board.mutex);
            m_board.items[m_index].pos = pos;
        }
        m_board.changed.notify_all();
        return !m_board.stop;
    }
    void End() override {}

private:
    Board& m_board;
    size_t m_index;
};

} // namespace

// Workers scan items side by side, while the calling thread reports them strictly in index order
// and alone calls progress and turns.
bool MeasureInTurn(std::vector<MeasureItem>& items, unsigned workers, IProgress& progress,
                   const MeasureTurns& turns, const SnapshotScan& scan)
{
    Board board;
    board.items.resize(items.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        // The atomic increment hands each index to one worker, so its item is written without a
        // lock until finished is posted.
        for (size_t i; (i = next++) < items.size();) {
            MeasureItem& item = items[i];
            // After a stop the remaining items are still drained and marked finished, but not
            // scanned.
            if (!board.stop) {
                PostedProgress posted(board, i);
                item.result = scan(item.snapshot, posted, item.figures);
            }
            {
                std::lock_guard<std::mutex> lock(board.mutex);
                board.items[i].finished = true;
            }
            board.changed.notify_all();
        }
    };
    std::vector<std::thread> threads;
    // At least one thread and no more than there are items: 8 workers for 3 items gives 3, 0
    // workers gives 1.
    const size_t count = std::clamp<size_t>(workers, 1, std::max<size_t>(items.size(), 1));
    for (size_t t = 0; t < count; ++t)
        threads.emplace_back(work);

    bool stopped = false;
    size_t turn = 0;
    for (; turn < items.size() && !stopped; ++turn) {
        const size_t i = turn;
        if (turns.begin)
            turns.begin(i);
        bool shown = false;
        uint64_t shownPos = 0;
        for (;;) {
            Board::Item seen;
            {
                std::unique_lock<std::mutex> lock(board.mutex);
                const Board::Item& it = board.items[i];
                // Woken by the worker's news; the timeout keeps the window
                // painting and its Cancel heard while a read is slow.
                board.changed.wait_for(lock, std::chrono::milliseconds(100), [&] {
                    return it.finished || (it.begun && (!shown || it.pos != shownPos));
                });
                // Copied so that the progress calls below run without the lock and do not hold up
                // the workers.
                seen = it;
            }
            if (seen.begun && !shown) {
                shown = true;
                if (!progress.Begin(seen.text, seen.total)) {
                    stopped = true;
                    break;
                }
            }
            if (shown) {
                shownPos = seen.pos;
                // Also reached on a timeout with an unchanged position, which is how a cancel is
                // noticed during a slow read.
                if (!progress.Step(seen.pos)) {
                    stopped = true;
                    break;
                }
            }
            // Tested after the step, so the last position is shown first.
            if (seen.finished)
                break;
        }
        if (stopped)
            break;
        if (turns.done)
            turns.done(i);
    }
    if (stopped) {
        board.stop = true;
        board.changed.notify_all();
    }
    // The workers refer to this function's locals and to items, so they must end before the
    // results are overwritten or the function returns.
    for (std::thread& t : threads)
        t.join();
    if (stopped)
        for (size_t i = turn; i < items.size(); ++i)
            items[i].result = Result::Fail(Status::Cancelled);
    return !stopped;
}

} // namespace kadrune
