// SPDX-License-Identifier: MIT
#include "QuoteName.h"

#include <cstdint>
#include <cstdio>

namespace kadrune::cli {

namespace {

// Length of the printable UTF-8 character at s[i]; 0 when the byte there has
// to be escaped (a control, a C1 control, or no valid UTF-8).
size_t Printable(const std::string& s, size_t i)
{
    const uint8_t c = uint8_t(s[i]);
    if (c < 0x20 || c == 0x7F)
        return 0;
    if (c < 0x80)
        return 1;
    size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    if (n == 0 || i + n > s.size())
        return 0;
    uint32_t cp = c & (0xFF >> (n + 1));
    for (size_t k = 1; k < n; ++k) {
        const uint8_t b = uint8_t(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = cp << 6 | (b & 0x3F);
    }
    const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || (cp >= 0x80 && cp < 0xA0))
        return 0;
    return n;
}

std::string Escape(uint8_t c)
{
    switch (c) {
    case '\a': return "\\a";
    case '\b': return "\\b";
    case '\f': return "\\f";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    case '\v': return "\\v";
    default: {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\%03o", unsigned(c));
        return buf;
    }
    }
}

bool Safe(const std::string& s)
{
    for (size_t i = 0; i < s.size();) {
        const size_t n = Printable(s, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

} // namespace

std::string QuoteName(const std::string& name)
{
    if (Safe(name))
        return name;
    std::string out = "'";
    bool open = true;    // inside '...'
    bool dollar = false; // inside $'...'
    for (size_t i = 0; i < name.size();) {
        const size_t n = Printable(name, i);
        if (n == 0) {
            if (open) {
                out += '\'';
                open = false;
            }
            if (!dollar) {
                out += "$'";
                dollar = true;
            }
            out += Escape(uint8_t(name[i]));
            ++i;
            continue;
        }
        if (dollar) {
            out += '\'';
            dollar = false;
        }
        if (!open) {
            out += '\'';
            open = true;
        }
        if (name[i] == '\'')
            out += "'\\''";
        else
            out.append(name, i, n);
        i += n;
    }
    if (dollar || open)
        out += '\'';
    return out;
}

std::string EscapeControls(const std::string& text)
{
    if (Safe(text))
        return text;
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const size_t n = Printable(text, i);
        if (n == 0) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", unsigned(uint8_t(text[i])));
            out += buf;
            ++i;
        } else {
            out.append(text, i, n);
            i += n;
        }
    }
    return out;
}

} // namespace kadrune::cli
