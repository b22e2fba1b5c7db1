// SPDX-License-Identifier: MIT
#include "WavBuilder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

#include "platform/EventLoop.h"

namespace kadrune::test {

namespace {
void Put16(Bytes& b, uint16_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
void PutId(Bytes& b, const std::string& id)
{
    for (size_t i = 0; i < 4; ++i)
        b.push_back(i < id.size() ? uint8_t(id[i]) : uint8_t(' '));
}
} // namespace

WavBuilder WavBuilder::Pcm(uint16_t channels, uint32_t rate, uint16_t bits, const Bytes& data)
{
    WavBuilder w;
    uint16_t align = uint16_t(channels * (bits / 8));
    w.Fmt(1, channels, rate, rate * align, align, bits);
    w.Data(data);
    return w;
}

WavBuilder& WavBuilder::Chunk(const std::string& id, const Bytes& body)
{
    m_chunks.emplace_back(id, body);
    m_claimed.push_back(UINT32_MAX);
    return *this;
}

WavBuilder& WavBuilder::Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t avgBytes,
                            uint16_t blockAlign, uint16_t bits, uint32_t size)
{
    Bytes b;
    Put16(b, tag);
    Put16(b, channels);
    Put32(b, rate);
    Put32(b, avgBytes);
    Put16(b, blockAlign);
    Put16(b, bits);
    if (size >= 18)
        Put16(b, uint16_t(size - 18));
    b.resize(size, 0);
    return Chunk("fmt ", b);
}

WavBuilder& WavBuilder::Data(const Bytes& body)
{
    return Chunk("data", body);
}

WavBuilder& WavBuilder::DataClaiming(uint32_t claimed, const Bytes& body)
{
    Chunk("data", body);
    m_claimed.back() = claimed;
    return *this;
}

WavBuilder& WavBuilder::Form(const std::string& formType)
{
    m_form = formType;
    return *this;
}

Bytes WavBuilder::Build() const
{
    Bytes body;
    PutId(body, m_form);
    for (size_t i = 0; i < m_chunks.size(); ++i) {
        const auto& [id, bytes] = m_chunks[i];
        PutId(body, id);
        Put32(body, m_claimed[i] == UINT32_MAX ? uint32_t(bytes.size()) : m_claimed[i]);
        body.insert(body.end(), bytes.begin(), bytes.end());
        if (bytes.size() % 2 && m_claimed[i] == UINT32_MAX)
            body.push_back(0);
    }
    Bytes out;
    PutId(out, "RIFF");
    Put32(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

void WavBuilder::Write(const std::filesystem::path& path) const
{
    WriteAll(path, Build());
}

int OpenHandles(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path file = std::filesystem::weakly_canonical(path, ec);
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code linkError;
        const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), linkError);
        if (!linkError && target == file)
            ++n;
    }
    return n;
}

Bytes ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

Bytes Samples16(const std::vector<int16_t>& samples)
{
    Bytes b;
    for (int16_t s : samples)
        Put16(b, uint16_t(s));
    return b;
}

Bytes Pattern(size_t n, uint32_t seed)
{
    Bytes b(n);
    uint32_t x = seed * 2654435761u + 12345;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        b[i] = uint8_t(x >> 16);
    }
    return b;
}

TempDir::TempDir()
{
    // A new folder of this user's, on every system.
    std::random_device seed;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, "kadrune-test-%08x", unsigned(seed()));
        const std::filesystem::path p = std::filesystem::temp_directory_path() / name;
        std::error_code ec;
        if (std::filesystem::create_directory(p, ec)) {
            std::filesystem::permissions(p, std::filesystem::perms::owner_all, ec);
            m_path = p.string();
            return;
        }
    }
    throw std::runtime_error("no temporary folder could be made");
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
}

bool RecordingProgress::Begin(const std::string& t, uint64_t n)
{
    ++begins;
    if (refuse)
        return false;
    text = t;
    total = n;
    return true;
}

bool RecordingProgress::Step(uint64_t pos)
{
    steps.push_back(pos);
    DefaultQueueLoop().Drain();
    return cancelAt < 0 || int64_t(steps.size()) <= cancelAt;
}

} // namespace kadrune::test
