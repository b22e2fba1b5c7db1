// SPDX-License-Identifier: MIT
// Shows the Skip Wave dialog on one file, for looking at it:
//   skipwave_show FILE [START-TRIM END-TRIM]
#include <cstdio>
#include <cstdlib>

#include <QApplication>

#include "dialogs/SkipWaveDlg.h"
#include "wave/WaveFile.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [START-TRIM END-TRIM]\n", argv[0]);
        return 2;
    }
    kadrune::CWaveFile clip;
    if (!clip.SetFile(argv[1])) {
        std::fprintf(stderr, "%s: not a WAV file we can read\n", argv[1]);
        return 1;
    }
    if (argc >= 4) {
        clip.SetSkipIn(uint32_t(std::strtoul(argv[2], nullptr, 10)));
        clip.SetSkipOutAt(clip.DataSize() - uint32_t(std::strtoul(argv[3], nullptr, 10)));
    }
    kadrune::CSkipWaveDlg dlg;
    dlg.m_pWave = &clip;
    const int r = dlg.exec();
    std::printf("%s %llu %llu\n", r == QDialog::Accepted ? "OK" : "cancelled",
                static_cast<unsigned long long>(clip.SkipIn()),
                static_cast<unsigned long long>(clip.SkipOut()));
    return 0;
}
