// SPDX-License-Identifier: MIT
#include "Json.h"

#include <filesystem>

namespace kadrune::cli {

namespace {

// The length of the valid UTF-8 sequence at text[i], 0 when there is none.
size_t SequenceAt(std::string_view text, size_t i)
{
    const auto b = [&](size_t k) { return uint8_t(text[i + k]); };
    const size_t left = text.size() - i;
    const uint8_t c = b(0);
    if (c < 0x80)
        return 1;
    size_t n;
    uint32_t cp;
    if (c >= 0xc2 && c <= 0xdf) {
        n = 2;
        cp = c & 0x1f;
    } else if (c >= 0xe0 && c <= 0xef) {
        n = 3;
        cp = c & 0x0f;
    } else if (c >= 0xf0 && c <= 0xf4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (left < n)
        return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(k) & 0xc0) != 0x80)
            return 0;
        cp = cp << 6 | (b(k) & 0x3f);
    }
    const bool overlong = (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
    if (overlong || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
        return 0;
    return n;
}

} // namespace

bool IsUtf8(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        const size_t n = SequenceAt(text, i);
        if (!n)
            return false;
        i += n;
    }
    return true;
}

std::string Utf8Lossy(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t n = SequenceAt(text, i);
        if (n) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            out += "\xef\xbf\xbd";
            ++i;
        }
    }
    return out;
}

std::string Base64(std::string_view bytes)
{
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 |
                           uint32_t(uint8_t(bytes[i + 2]));
        for (int s = 18; s >= 0; s -= 6)
            out += kDigits[(v >> s) & 63];
    }
    if (i < bytes.size()) {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size())
            v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

bool FromBase64(std::string_view text, std::string& bytes)
{
    if (text.size() % 4)
        return false;
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        return c == '+' ? 62 : c == '/' ? 63 : -1;
    };
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        const int pad = last ? (text[i + 3] == '=') + (text[i + 2] == '=' && text[i + 3] == '=') : 0;
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            const int d = k >= 4 - pad ? 0 : value(text[i + size_t(k)]);
            if (d < 0)
                return false;
            v = v << 6 | uint32_t(d);
        }
        out += char(v >> 16);
        if (pad < 2)
            out += char((v >> 8) & 255);
        if (pad < 1)
            out += char(v & 255);
    }
    bytes = std::move(out);
    return true;
}

void PutName(Json& object, const std::string& key, const std::string& name)
{
    object[key] = Utf8Lossy(name);
    if (!IsUtf8(name))
        object[key + "_base64"] = Base64(name);
}

bool TakeName(const nlohmann::json& object, const std::string& key, std::string& name)
{
    auto b = object.find(key + "_base64");
    if (b != object.end())
        return b->is_string() && FromBase64(b->get<std::string>(), name);
    auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return false;
    name = it->get<std::string>();
    return true;
}

std::string AbsolutePath(const std::string& path)
{
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(path, ec);
    return ec ? path : full.lexically_normal().string();
}

CJsonRecord::CJsonRecord(const std::string& file) : m_file(file) {}

CJsonRecord& CJsonRecord::Fail(const FailureParts& parts)
{
    m_error = parts.text;
    m_reason = parts.reason;
    return *this;
}

CJsonRecord& CJsonRecord::Fail(const std::string& message)
{
    return Fail(SplitMessage(message));
}

CJsonRecord& CJsonRecord::Name(const std::string& key, const std::string& name)
{
    PutName(m_fields, key, name);
    return *this;
}

std::string CJsonRecord::Line() const
{
    const std::string path = AbsolutePath(m_file);
    Json j = Json::object();
    j["type"] = m_type;
    j["file"] = Utf8Lossy(m_file);
    j["path"] = Utf8Lossy(path);
    if (!IsUtf8(m_file)) {
        j["file_base64"] = Base64(m_file);
        j["path_base64"] = Base64(path);
    }
    j["ok"] = Ok();
    if (!Ok()) {
        j["error"] = Utf8Lossy(m_error);
        j["reason"] = Utf8Lossy(m_reason);
    }
    for (const auto& [key, value] : m_fields.items())
        j[key] = value;
    return j.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

} // namespace kadrune::cli
