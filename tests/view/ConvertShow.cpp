// SPDX-License-Identifier: MIT
// Shows Convert Format on a few rows and saves pictures of the dialog and of
// the rows with their pending change, in the language asked: for the README
// and for looking at them on a real display (or Xvfb) without driving input
// by hand.
//
// usage: convert_show OUTDIR ja|en WAV...
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "dialogs/ConvertDlg.h"
#include "dialogs/UserPrompts.h"
#include "res/Language.h"
#include "view/ClipCommands.h"
#include "view/KadruneView.h"

namespace {

// The dialog is shown with a CD's format chosen, photographed and accepted.
class ShowPrompts : public kadrune::CQtPrompts {
public:
    using CQtPrompts::CQtPrompts;
    QString picture;

    int ExecConvertDlg(kadrune::CConvertDlg& dlg) override
    {
        QTimer::singleShot(0, &dlg, [this, &dlg] {
            dlg.Rate()->setCurrentIndex(dlg.Rate()->findData(44100));
            dlg.Bits()->setCurrentIndex(dlg.Bits()->findData(int(kadrune::TargetCoding::Int16)));
            dlg.Channels()->setCurrentIndex(0);
            QTest::qWait(300);
            dlg.grab().save(picture);
            dlg.OkButton()->click();
        });
        dlg.m_target = {};
        return dlg.exec();
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 4)
        return 2;
    const QString lang = QString::fromLocal8Bit(argv[2]);
    kadrune::res::UseLanguage(lang == QStringLiteral("ja") ? kadrune::Language::Japanese
                                                           : kadrune::Language::English);
    const QString out = QString::fromLocal8Bit(argv[1]);
    kadrune::CKadruneView view;
    ShowPrompts prompts(&view);
    prompts.picture = out + QStringLiteral("/convert-dialog-") + lang + QStringLiteral(".png");
    view.SetPrompts(&prompts);
    for (int i = 3; i < argc; ++i)
        view.Commands().AddWave(QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[i])));
    view.resize(760, 150);
    view.move(0, 0);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return 1;
    for (int row = 0; row + 1 < argc - 3; ++row)
        view.SetItemState(row, true);
    view.Commands().OnWaveConvert();
    for (int row = 0; row + 1 < argc - 3; ++row)
        view.SetItemState(row, false);
    // Wide enough for "48KHz→44KHz", as a user would drag it.
    for (int column = 1; column <= 3; ++column)
        view.resizeColumnToContents(column);
    QTest::qWait(300);
    view.grab().save(out + QStringLiteral("/convert-rows-") + lang + QStringLiteral(".png"));
    return 0;
}
