// SPDX-License-Identifier: MIT
#include "res/Resources.h"

static void InitKadruneResources()
{
    Q_INIT_RESOURCE(kadrune);
}

namespace kadrune::res {

void InitResources()
{
    static const bool done = [] {
        InitKadruneResources();
        return true;
    }();
    (void)done;
}

QIcon AppIcon()
{
    InitResources();
    return QIcon(QStringLiteral(":/icons/kadrune.svg"));
}

QIcon ToolBarIcon(const char* name)
{
    InitResources();
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name)));
}

} // namespace kadrune::res
