#pragma once

#include "shell/desktop.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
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

// Makes `folder` the user's home as the program finds it, the XDG folders
// left to their places under it; `made` are folders made in it first.
void takeAsUserHome(const QString &folder, const QStringList &made = {});

// Runs `act` once on the message box that is about to be shown, from inside
// its modal loop, with nullptr if none is shown by then. For tests of the
// box itself, which must see it on the screen; the others answer it unshown
// (widgets::setNextMessageBoxAnswer).
void onNextMessageBox(std::function<void(QMessageBox *)> act);
