// SPDX-License-Identifier: MIT
// GoogleTest under the program's own application object, offscreen unless a
// display is asked for, with the settings kept in a folder of the test's own.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "app/KadruneApp.h"
#include "res/Language.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Play reaches the real backend, on a device that needs no hardware.
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    QTemporaryDir settingsDir;
    // Autosaves go where the tests look, never into the user's state folder.
    QTemporaryDir stateDir;
    qputenv("XDG_STATE_HOME", stateDir.path().toLocal8Bit());
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    kadrune::CKadruneApp app(argc, argv);
    // Whatever the machine's locale: the texts checked are the Japanese ones
    // unless a test asks otherwise.
    kadrune::res::UseLanguage(kadrune::Language::Japanese);
    // A test closes the main window now and then; that must not end the loop
    // for the dialogs of later tests.
    app.setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
