// SPDX-License-Identifier: MIT
// Builds WAV files for tests, odd ones included, and temporary folders.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/Progress.h"

namespace kadrune::test {

using Bytes = std::vector<uint8_t>;

// Chunks are written in the order added; an odd-sized chunk gets its pad byte.
class WavBuilder {
public:
    // A plain PCM file: "fmt " of 16 bytes, then "data".
    static WavBuilder Pcm(uint16_t channels, uint32_t rate, uint16_t bits, const Bytes& data);

    WavBuilder& Chunk(const std::string& id, const Bytes& body);
    // A "fmt " chunk of `size` bytes (16, 18, 40, or fewer to make it short).
    WavBuilder& Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t avgBytes,
                    uint16_t blockAlign, uint16_t bits, uint32_t size = 16);
    WavBuilder& Data(const Bytes& body);
    // A data chunk whose header claims `claimed` bytes but holds `body`.
    WavBuilder& DataClaiming(uint32_t claimed, const Bytes& body);
    WavBuilder& Form(const std::string& formType); // default "WAVE"

    Bytes Build() const;
    void Write(const std::filesystem::path& path) const;

private:
    std::string m_form = "WAVE";
    std::vector<std::pair<std::string, Bytes>> m_chunks;
    std::vector<uint32_t> m_claimed; // per chunk, UINT32_MAX = real size
};

Bytes ReadAll(const std::filesystem::path& path);
void WriteAll(const std::filesystem::path& path, const Bytes& bytes);

// How many of this process's descriptors are open on path's file: a clip
// never holds one, and a job or a player only while it runs.
int OpenHandles(const std::string& path);

// 16-bit little-endian samples to bytes.
Bytes Samples16(const std::vector<int16_t>& samples);
// A ramp pattern of n bytes that varies across blocks.
Bytes Pattern(size_t n, uint32_t seed = 1);

// A fresh folder under the system temp folder, removed with its content.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// Records every call of a job's progress.
class RecordingProgress : public IProgress {
public:
    bool Begin(const std::string& text, uint64_t total) override;
    bool Step(uint64_t pos) override;
    void End() override { ++ends; }

    bool refuse = false; // Begin fails
    int begins = 0;
    int ends = 0;
    std::string text;
    uint64_t total = 0;
    std::vector<uint64_t> steps;
    // Step answers false (cancel) from this step on; -1 never.
    int64_t cancelAt = -1;
};

} // namespace kadrune::test
