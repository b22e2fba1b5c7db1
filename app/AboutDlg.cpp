// SPDX-License-Identifier: MIT
#include "app/AboutDlg.h"

#include <QLabel>

#include "KadruneVersion.h"

#include "res/Resources.h"
#include "res/Texts.h"
#include "ui_AboutDlg.h"

namespace kadrune {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent), m_ui(new Ui::AboutDlg)
{
    kadrune::res::InitResources();
    m_ui->setupUi(this);
    setWindowTitle(kadrune::texts::Tr(kadrune::texts::kAboutCaption));
    m_ui->IDR_MAINFRAME->setPixmap(kadrune::res::AppIcon().pixmap(32, 32));
    m_ui->IDOK->setText(kadrune::texts::Tr(kadrune::texts::kOk));
    // The version comes from the build, so it is set here rather than in the form.
    auto* version = new QLabel(QStringLiteral("Kadrune Version " KADRUNE_VERSION), this);
    version->setObjectName(QStringLiteral("IDC_VERSION"));
    version->setGeometry(60, 25, 200, 16);
    setFixedSize(size());
}

CAboutDlg::~CAboutDlg()
{
    delete m_ui;
}

} // namespace kadrune
