// SPDX-License-Identifier: MIT
#include "EditsCsv.h"

#include <array>
#include <filesystem>

#include "cli/Edits.h"
#include "cli/Texts.h"

namespace kadrune::cli {

namespace {

constexpr std::array<const char*, 6> kColumns = {"file", "level", "fade_in", "fade_out", "skip_in", "skip_out"};
// The delivery format, optional columns named as the options.
constexpr std::array<const char*, 4> kFormatColumns = {"rate", "bits", "channels", "dither"};

// One record; false at the end of the text. *bad on an unterminated quote or
// text after a closing quote.
bool NextRecord(const std::string& t, size_t& pos, size_t& line, std::vector<std::string>& fields, bool& bad)
{
    fields.clear();
    if (pos >= t.size())
        return false;
    std::string cell;
    bool quoted = false, wasQuoted = false;
    while (pos < t.size()) {
        const char c = t[pos++];
        if (quoted) {
            if (c == '"') {
                if (pos < t.size() && t[pos] == '"') {
                    cell += '"';
                    ++pos;
                } else {
                    quoted = false;
                }
            } else {
                if (c == '\n')
                    ++line;
                cell += c;
            }
            continue;
        }
        if (c == '"') {
            if (!cell.empty() || wasQuoted)
                return bad = true;
            quoted = wasQuoted = true;
        } else if (c == ',') {
            fields.push_back(std::move(cell));
            cell.clear();
            wasQuoted = false;
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && pos < t.size() && t[pos] == '\n')
                ++pos;
            ++line;
            break;
        } else {
            if (wasQuoted)
                return bad = true;
            cell += c;
        }
    }
    if (quoted)
        return bad = true;
    fields.push_back(std::move(cell));
    return true;
}

std::string Trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos)
        return {};
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

bool Fail(std::string* error, size_t line, const std::string& why)
{
    if (error)
        *error = "line " + std::to_string(line) + ": " + why;
    return false;
}

} // namespace

bool ParseEditsCsv(const std::string& text, const std::string& baseDir, std::vector<CsvEntry>& out,
                   std::string* error)
{
    size_t pos = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    size_t line = 1;
    std::vector<std::string> fields;
    bool bad = false;
    // The header: the six names, in any order.
    std::array<int, kColumns.size()> column{};
    column.fill(-1);
    std::array<int, kFormatColumns.size()> formatColumn{};
    formatColumn.fill(-1);
    size_t headerLine = line;
    while (NextRecord(text, pos, line, fields, bad) && fields.size() == 1 && Trim(fields[0]).empty())
        headerLine = line;
    if (bad || fields.empty())
        return Fail(error, headerLine, bad ? "unbalanced quotes" : "no header");
    for (size_t i = 0; i < fields.size(); ++i) {
        const std::string name = Trim(fields[i]);
        size_t k = 0;
        while (k < kColumns.size() && name != kColumns[k])
            ++k;
        size_t f = 0;
        while (f < kFormatColumns.size() && name != kFormatColumns[f])
            ++f;
        if (k == kColumns.size() && f < kFormatColumns.size() && formatColumn[f] < 0) {
            formatColumn[f] = int(i);
            continue;
        }
        if (k == kColumns.size() || column[k] >= 0)
            return Fail(error, headerLine,
                        "the header is file,level,fade_in,fade_out,skip_in,skip_out "
                        "(and rate, bits, channels, dither), not: " + name);
        column[k] = int(i);
    }
    for (size_t k = 0; k < kColumns.size(); ++k)
        if (column[k] < 0)
            return Fail(error, headerLine, std::string("no column ") + kColumns[k]);

    std::vector<CsvEntry> entries;
    for (;;) {
        const size_t start = line;
        if (!NextRecord(text, pos, line, fields, bad)) {
            if (bad)
                return Fail(error, start, "unbalanced quotes");
            break;
        }
        if (bad)
            return Fail(error, start, "unbalanced quotes");
        if (fields.size() == 1 && Trim(fields[0]).empty())
            continue;
        size_t columns = kColumns.size();
        for (int f : formatColumn)
            columns += f >= 0;
        if (fields.size() != columns)
            return Fail(error, start, std::to_string(fields.size()) + " cells, not " + std::to_string(columns));
        CsvEntry e;
        e.line = start;
        e.file = fields[size_t(column[0])];
        if (e.file.empty() || e.file.find('\0') != std::string::npos)
            return Fail(error, start, "no file");
        std::filesystem::path p(e.file);
        e.path = p.is_absolute() || baseDir.empty() ? e.file
                                                    : (std::filesystem::path(baseDir) / p).lexically_normal().string();
        auto cell = [&](size_t k) { return Trim(fields[size_t(column[k])]); };
        int64_t n = 0;
        // In either unit, as --level takes it: 500 or -6dB.
        if (!cell(1).empty()) {
            int32_t level = 0;
            if (!ParseLevel(cell(1), level))
                return Fail(error, start, std::string("level: ") + texts::kCliBadLevel + ": " + cell(1));
            e.edits.level = level;
        }
        for (size_t k : {size_t(2), size_t(3)}) {
            if (cell(k).empty())
                continue;
            if (!ParseInt(cell(k), 0, kMaxFade, n))
                return Fail(error, start, std::string(kColumns[k]) + ": not whole seconds from 0 to 10: " + cell(k));
            (k == 2 ? e.edits.fadeIn : e.edits.fadeOut) = int32_t(n);
        }
        for (size_t k : {size_t(4), size_t(5)}) {
            if (cell(k).empty())
                continue;
            Position position;
            if (!ParsePosition(cell(k), position))
                return Fail(error, start, std::string(kColumns[k]) + ": not bytes or seconds (1.5s): " + cell(k));
            (k == 4 ? e.edits.skipIn : e.edits.skipOut) = position;
        }
        for (size_t f = 0; f < kFormatColumns.size(); ++f) {
            if (formatColumn[f] < 0)
                continue;
            const std::string value = Trim(fields[size_t(formatColumn[f])]);
            std::string why;
            if (!value.empty() && SetEdit(kFormatColumns[f], value.c_str(), e.edits, &why) != OptionResult::Taken)
                return Fail(error, start, std::string(kFormatColumns[f]) + ": " + why);
        }
        entries.push_back(std::move(e));
    }
    out = std::move(entries);
    return true;
}

} // namespace kadrune::cli
