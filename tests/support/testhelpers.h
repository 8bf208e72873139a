#pragma once

#include "shell/desktop.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <functional>

class QMessageBox;

// Stands in for the desktop: records what would have been opened.
class RecordingDesktop final : public shell::Desktop
{
public:
    void openUrl(const QUrl &url) override { opened.append(url); }
    QList<QUrl> opened;
};

// A loopback host:port nobody listens on, so that connecting to it is refused.
QString refusingHost();

// Waits in the background for the next modal message box, lets the test look
// at it, then closes it the way the user would.
class MessageBoxCloser final : public QObject
{
public:
    enum class By { Ok, Escape, CloseBox };

    MessageBoxCloser(By by, std::function<void(QMessageBox *)> inspect);

private:
    QTimer poll_;
};
Q_DECLARE_METATYPE(MessageBoxCloser::By)
