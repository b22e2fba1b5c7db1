// SPDX-License-Identifier: MIT
// GoogleTest under a QApplication, in Japanese; without a display unless one
// is asked for.
#include <gtest/gtest.h>

#include <QApplication>

#include "res/Language.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The texts checked are the Japanese ones unless a test asks otherwise.
    kadrune::res::UseLanguage(kadrune::Language::Japanese);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
