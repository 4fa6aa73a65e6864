// SPDX-License-Identifier: Apache-2.0
#include "resources/AppIcon.h"

#include <QDirIterator>

// Adds one image per folder under :/icons, so another size needs no change here.
QIcon VyrnAppIcon()
{
    QIcon icon;
    QDirIterator sizes(QStringLiteral(":/icons"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (sizes.hasNext())
        icon.addFile(sizes.next() + QStringLiteral("/vyrntool.png"));
    return icon;
}
