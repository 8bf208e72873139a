#pragma once

#include "config/objectnames.h"

#include <QLatin1String>
#include <QString>

class QWidget;

// How a test reads an edition's status line: the label that shows it and the
// texts that end a load.
struct EditionStatus
{
    QLatin1String label;
    QString complete;
    QString failed;

    QString of(const QWidget &form) const;
};

inline const EditionStatus fullStatus{objectnames::full::statusTitle, QStringLiteral("最新地址获取完成。"),
                                      QStringLiteral("获取失败，请换个通道。")};
inline const EditionStatus liteStatus{objectnames::lite::statusLine,
                                      QStringLiteral("Lumora最新地址发布器 2.10    最新地址获取完成！"),
                                      QStringLiteral("Lumora最新地址发布器 2.10    最新地址获取失败！")};

// Shows an edition's window and waits until its start page has completed, as
// the status line tells; fails the running test with the text it read otherwise.
void showUntilStartPageComplete(QWidget &form, const EditionStatus &status);
