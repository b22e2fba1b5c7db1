// SPDX-License-Identifier: MIT
#include "app/KadruneDoc.h"

#include "res/Texts.h"

namespace kadrune {

CKadruneDoc::CKadruneDoc(QObject* parent) : QObject(parent) {}

bool CKadruneDoc::OnNewDocument()
{
    m_strTitle.clear();
    m_bModified = false;
    return true;
}

QString CKadruneDoc::GetTitle() const
{
    return m_strTitle.isEmpty() ? kadrune::texts::Tr(kadrune::texts::kUntitled) : m_strTitle;
}

} // namespace kadrune
