// SPDX-License-Identifier: MIT
// The progress interface of the long jobs: a text and a total, then one step
// per block. Each step also drains pending messages, so windows keep
// painting and completions keep arriving.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kadrune {

class IProgress {
public:
    virtual ~IProgress() = default;
    // Shows the text and a bar over 0..total. false when it cannot be shown.
    virtual bool Begin(const std::string& text, uint64_t total) = 0;
    // Moves the bar to pos, then drains pending messages. false once the
    // user has asked to cancel; the job then stops and undoes its work.
    virtual bool Step(uint64_t pos) = 0;
    // The window vanishes at once.
    virtual void End() = 0;
};

// Shows nothing; each step drains the installed event loop when it is the
// default queue.
class CQuietProgress : public IProgress {
public:
    bool Begin(const std::string&, uint64_t) override { return true; }
    bool Step(uint64_t) override;
    void End() override {}
};

// Ends the progress on every way out of a job.
class CProgressScope {
public:
    explicit CProgressScope(IProgress& p) : m_p(p) {}
    ~CProgressScope()
    {
        if (m_begun)
            m_p.End();
    }
    bool Begin(const std::string& text, uint64_t total)
    {
        m_begun = m_p.Begin(text, total);
        return m_begun;
    }
    bool Step(uint64_t pos) { return m_p.Step(pos); }

private:
    IProgress& m_p;
    bool m_begun = false;
};

// One window over a batch of files. BeginFile(i) (a batch job's onBegin)
// says whose turn it is; each Begin then shows "n / N  text", n = i + 1
// (the text alone in a batch of one), so the jobs keep calling Begin with
// the path alone. The bar covers the whole batch: file i's steps fill its
// share, in proportion to its size in bytes among the batch's (equal shares
// without sizes). The window stays up until the batch ends, and a stop asked
// once holds for the rest of the batch.
class CBatchProgress : public IProgress {
public:
    // sizes: each file's bytes, in the batch's order (or none).
    CBatchProgress(IProgress& window, size_t count, std::vector<uint64_t> sizes = {});
    ~CBatchProgress() override
    {
        if (m_begun)
            m_window.End();
    }
    CBatchProgress(const CBatchProgress&) = delete;
    CBatchProgress& operator=(const CBatchProgress&) = delete;

    void BeginFile(size_t index) { m_file = index < m_count ? index : m_count ? m_count - 1 : 0; }

    bool Begin(const std::string& text, uint64_t total) override;
    bool Step(uint64_t pos) override;
    // The batch's window stays; it goes with the batch.
    void End() override {}

    // A step was refused: the user cancelled.
    bool Stopped() const { return m_stopped; }
    // The bar's range: the batch's bytes.
    uint64_t Total() const { return m_starts.back(); }

private:
    IProgress& m_window;
    size_t m_count;
    std::vector<uint64_t> m_starts; // where file i's share begins; then the total
    size_t m_file = 0;              // the file whose turn it is
    uint64_t m_fileTotal = 0;       // the current file's own total
    bool m_begun = false;
    bool m_stopped = false;
};

} // namespace kadrune
