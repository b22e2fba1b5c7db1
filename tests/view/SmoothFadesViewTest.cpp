// SPDX-License-Identifier: MIT
// Smooth fades from the list: Save and Join write the ramp when the
// commands have it on, the block steps when they have it off.
#include "ViewFixture.h"

namespace kadrune::test {
namespace {

constexpr uint32_t kRate = 8000;

// 8-bit mono, every sample +100, `seconds` long.
Bytes Constant(int seconds)
{
    return Bytes(size_t(seconds) * kRate, 128 + 100);
}

// The rule for that signal with 1 s fades at both ends: frame f of R gets
// 1000 x f / 7999 in the fade-in, 1000 x (R - 1 - f) / 7999 in the fade-out.
Bytes Ramped(size_t frames)
{
    Bytes out(frames);
    const int64_t r = int64_t(frames), span = kRate - 1;
    for (int64_t f = 0; f < r; ++f) {
        int64_t g = 1000;
        if (f < kRate)
            g = g * f / span;
        if (f >= r - kRate)
            g = g * (r - 1 - f) / span;
        out[size_t(f)] = uint8_t(128 + 100 * g / 1000);
    }
    return out;
}

Bytes DataOf(const QString& path)
{
    const Bytes file = ReadAll(path.toStdString());
    return Bytes(file.begin() + 44, file.end());
}

class SmoothFadesView : public ViewTest {
protected:
    QString AddConstant(const std::string& name, int seconds)
    {
        WavBuilder::Pcm(1, kRate, 8, Constant(seconds)).Write(dir / name);
        const QString path = QString::fromStdString((dir / name).string());
        Commands().AddWave(path);
        CWaveFile* clip = Clip(view->Model().Count() - 1);
        clip->SetFeedIn(1);
        clip->SetFeedOut(1);
        return path;
    }
};

TEST_F(SmoothFadesView, SaveAndJoinFollowTheCommandsSetting)
{
    for (bool smooth : {true, false}) {
        SCOPED_TRACE(smooth ? "smooth" : "stepped");
        view->OnInitialUpdate();
        Commands().SetSmoothFades(smooth);
        const QString a = AddConstant(smooth ? "a1.wav" : "a0.wav", 3);
        AddConstant(smooth ? "b1.wav" : "b0.wav", 2);
        EXPECT_EQ(smooth, Clip(0)->SmoothFades());

        prompts->joinName = QString::fromStdString((dir / (smooth ? "j1.wav" : "j0.wav")).string());
        Select({0, 1});
        Commands().OnWaveJoin();
        ASSERT_TRUE(prompts->messages.empty());
        Bytes joined = DataOf(prompts->joinName);
        joined.resize(5 * kRate); // the cue chunk follows the samples
        Bytes want = Ramped(3 * kRate);
        const Bytes second = Ramped(2 * kRate);
        want.insert(want.end(), second.begin(), second.end());
        EXPECT_EQ(smooth, joined == want);

        Select({0});
        Commands().OnFileSave();
        ASSERT_TRUE(prompts->messages.empty());
        const Bytes saved = DataOf(a);
        EXPECT_EQ(smooth, saved == Ramped(3 * kRate));
        if (!smooth) { // the first 16 KiB block starts the fade at 0: silent
            EXPECT_EQ(Bytes(kRate, 128), Bytes(saved.begin(), saved.begin() + kRate));
        }
    }
}

} // namespace
} // namespace kadrune::test
