// SPDX-License-Identifier: MIT
#include "TermProgress.h"

#include "cli/QuoteName.h"

#include <algorithm>

#include "platform/Console.h"
#include "platform/EventLoop.h"

namespace kadrune::cli {

namespace {

// Wide and fullwidth ranges of East Asian text; halfwidth katakana is narrow.
bool IsWide(uint32_t cp)
{
    return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0x303E) ||
           (cp >= 0x3041 && cp <= 0x33FF) || (cp >= 0x3400 && cp <= 0x4DBF) ||
           (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xA000 && cp <= 0xA4CF) ||
           (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
           (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x1F300 && cp <= 0x1F64F) ||
           (cp >= 0x20000 && cp <= 0x3FFFD);
}

// Decodes one UTF-8 character at text[i]; a stray byte counts as one column.
uint32_t NextChar(const std::string& text, size_t& i)
{
    const uint8_t b = uint8_t(text[i]);
    size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (i + n > text.size() || n == 1) {
        ++i;
        return b < 0x80 ? b : '?';
    }
    uint32_t cp = b & (0x3F >> (n - 1));
    for (size_t k = 1; k < n; ++k)
        cp = cp << 6 | (uint8_t(text[i + k]) & 0x3F);
    i += n;
    return cp;
}

int CharWidth(uint32_t cp)
{
    if (cp < 0x20 || cp == 0x7F)
        return 1; // shown as '?'
    if (cp >= 0x300 && cp <= 0x36F)
        return 0; // combining marks
    return IsWide(cp) ? 2 : 1;
}

// The longest start of text that fits into `columns`; control characters,
// which would move the cursor, become '?'.
std::string FitText(const std::string& text, int columns)
{
    std::string out;
    int used = 0;
    for (size_t i = 0; i < text.size();) {
        size_t start = i;
        uint32_t cp = NextChar(text, i);
        int w = CharWidth(cp);
        if (used + w > columns)
            break;
        used += w;
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && i - start == 1))
            out += '?';
        else
            out.append(text, start, i - start);
    }
    return out;
}

} // namespace

class CTermProgress::CSlot : public IProgress {
public:
    explicit CSlot(CTermProgress& bar) : m_bar(bar)
    {
        std::lock_guard<std::mutex> lock(OutputMutex());
        m_bar.m_slots.push_back(this);
    }
    ~CSlot() override
    {
        std::lock_guard<std::mutex> lock(OutputMutex());
        auto& s = m_bar.m_slots;
        s.erase(std::remove(s.begin(), s.end(), this), s.end());
    }
    bool Begin(const std::string&, uint64_t total) override
    {
        std::lock_guard<std::mutex> lock(OutputMutex());
        m_total = total;
        m_pos = 0;
        m_bar.Redraw();
        return true;
    }
    bool Step(uint64_t pos) override
    {
        std::lock_guard<std::mutex> lock(OutputMutex());
        m_pos = pos;
        m_bar.Redraw();
        return true;
    }
    void End() override
    {
        std::lock_guard<std::mutex> lock(OutputMutex());
        m_total = 0;
        m_pos = 0;
    }
    double Fraction() const { return m_total ? std::min(1.0, double(m_pos) / double(m_total)) : 0.0; }

private:
    CTermProgress& m_bar;
    uint64_t m_pos = 0;
    uint64_t m_total = 0;
};

CTermProgress::CTermProgress(std::FILE* out) : m_out(out)
{
    SetStatusLine(this);
}

CTermProgress::~CTermProgress()
{
    SetStatusLine(nullptr);
    std::lock_guard<std::mutex> lock(OutputMutex());
    Hide();
}

int CTermProgress::Cells(uint64_t pos, uint64_t total, int width)
{
    if (total == 0 || width <= 0)
        return 0;
    // pos * width would overflow for the widest totals.
    uint64_t cells = total > UINT64_MAX / 1024 ? pos / (total / uint64_t(width)) : pos * uint64_t(width) / total;
    return cells > uint64_t(width) ? width : int(cells);
}

int CTermProgress::DisplayWidth(const std::string& text)
{
    int w = 0;
    for (size_t i = 0; i < text.size();)
        w += CharWidth(NextChar(text, i));
    return w;
}

std::string CTermProgress::Line(int columns, double fraction, size_t begun, size_t files,
                                const std::string& text)
{
    const int room = std::max(columns - 1, 0);
    std::string head;
    if (files > 0)
        head = "file " + std::to_string(begun) + "/" + std::to_string(files) + " ";
    if (int(head.size()) >= room)
        return FitText(head, room);
    // The bar gives way to the text's first columns, down to nothing.
    const int kMinText = 12;
    int bar = std::min(kWidth, room - int(head.size()) - 3 - kMinText);
    std::string line = head;
    if (bar >= 5) {
        fraction = std::clamp(fraction, 0.0, 1.0);
        int cells = std::min(bar, int(fraction * bar));
        line += '[' + std::string(size_t(cells), '#') + std::string(size_t(bar - cells), '.') + "] ";
    }
    return line + FitText(text, room - DisplayWidth(line));
}

int CTermProgress::Columns() const
{
    const int columns = os::TerminalColumns(m_out);
    return columns > 0 ? columns : 80;
}

double CTermProgress::Fraction() const
{
    if (m_files == 0)
        return m_total ? double(m_pos) / double(m_total) : 0.0;
    double sum = double(m_done);
    for (const CSlot* s : m_slots)
        sum += s->Fraction();
    if (m_slots.empty() && m_active && m_total)
        sum += double(m_pos) / double(m_total);
    return sum / double(m_files);
}

void CTermProgress::Redraw()
{
    if (!m_active && m_files == 0)
        return;
    std::string line = Line(Columns(), Fraction(), m_begun, m_files, m_text);
    if (line == m_shown)
        return;
    std::fprintf(m_out, "\r\x1b[K%s", line.c_str());
    std::fflush(m_out);
    m_shown = line;
}

void CTermProgress::Hide()
{
    if (m_shown.empty())
        return;
    std::fputs("\r\x1b[K", m_out);
    std::fflush(m_out);
    m_shown.clear();
}

void CTermProgress::Show()
{
    Redraw();
}

bool CTermProgress::Begin(const std::string& text, uint64_t total)
{
    std::lock_guard<std::mutex> lock(OutputMutex());
    if (m_files == 0)
        m_text = QuoteName(text);
    m_total = total;
    m_pos = 0;
    m_active = true;
    Redraw();
    return true;
}

bool CTermProgress::Step(uint64_t pos)
{
    {
        std::lock_guard<std::mutex> lock(OutputMutex());
        m_pos = pos;
        Redraw();
    }
    // The tool's own queue carries the player's completions.
    if (&GetEventLoop() == &DefaultQueueLoop())
        DefaultQueueLoop().Drain();
    return true;
}

void CTermProgress::End()
{
    std::lock_guard<std::mutex> lock(OutputMutex());
    m_active = false;
    m_total = 0;
    m_pos = 0;
    // A single job's bar vanishes at once, as the window does; a batch's
    // stays until its last file.
    if (m_files == 0)
        Hide();
}

void CTermProgress::SetFiles(size_t total)
{
    std::lock_guard<std::mutex> lock(OutputMutex());
    m_files = total;
    m_begun = m_done = 0;
}

void CTermProgress::FileBegun(const std::string& name)
{
    std::lock_guard<std::mutex> lock(OutputMutex());
    ++m_begun;
    m_text = QuoteName(name);
    Redraw();
}

void CTermProgress::FileDone()
{
    std::lock_guard<std::mutex> lock(OutputMutex());
    ++m_done;
    if (m_done >= m_files)
        Hide();
    else
        Redraw();
}

std::unique_ptr<IProgress> CTermProgress::Slot()
{
    return std::make_unique<CSlot>(*this);
}

} // namespace kadrune::cli
