#pragma once

#include <shellopen.h>

#include <QList>
#include <QString>
#include <QUrl>

// Stands in for the desktop: records what would have been opened.
class RecordingDesktop final : public shell::Desktop
{
public:
    void openUrl(const QUrl &url) override { opened.append(url); }
    QList<QUrl> opened;
};

// A loopback host:port nobody listens on, so that connecting to it is refused.
QString refusingHost();
