#pragma once

#include "mirrorboard-lite/litewindow.h"
#include "mirrorboard/fullwindow.h"
#include "update/updaterwindow.h"

#include "tests/support/editionstatus.h"
#include "tests/support/loopbackserver.h"
#include "tests/support/testhelpers.h"
#include "tests/support/testsettings.h"

#include <QList>
#include <QRegularExpression>
#include <QTest>

#include <memory>

// The three programs' windows, each edition's channels served by loopback
// servers of their own, so a request shows which channel sent it.
struct ServedWindows
{
    enum Window { Full, Lite, Updater };

    std::unique_ptr<LoopbackServer> servers[3];
    RecordingDesktop desktop;
    std::unique_ptr<mirrorboard::FullWindow> full;
    std::unique_ptr<lite::LiteWindow> liteEdition;
    std::unique_ptr<update::UpdaterWindow> updater;

    ServedWindows()
    {
        for (auto &server : servers) {
            server = std::make_unique<LoopbackServer>();
            server->route("/redir.php",
                          Reply::page("<html><head><title>latest</title></head><body><h1>最新地址</h1>"
                                      "<p><a href='http://127.0.0.1:9/'>forum</a></p></body></html>"));
        }
    }

    QWidget *window(int which) const
    {
        return which == Full   ? static_cast<QWidget *>(full.get())
               : which == Lite ? static_cast<QWidget *>(liteEdition.get())
                               : static_cast<QWidget *>(updater.get());
    }

    // Makes and shows one window afresh, an edition until its start page has
    // completed; fails the running test otherwise.
    void show(int which)
    {
        const Settings settings = loopbackSettings(*servers[0], *servers[1], *servers[2]);
        if (which == Full) {
            full = std::make_unique<mirrorboard::FullWindow>(settings, desktop);
            showUntilStartPageComplete(*full, fullStatus);
        } else if (which == Lite) {
            liteEdition = std::make_unique<lite::LiteWindow>(settings, desktop);
            showUntilStartPageComplete(*liteEdition, liteStatus);
        } else {
            updater = std::make_unique<update::UpdaterWindow>(settings, desktop);
            updater->show();
            QVERIFY(QTest::qWaitForWindowActive(updater.get()));
        }
    }

    void clear()
    {
        for (auto &server : servers)
            server->clear();
        desktop.opened.clear();
    }

    // Every request the servers saw, as "channel: target" without the cache
    // stamp, with the User-Agent it carried.
    QStringList requests() const
    {
        static const QRegularExpression stamp(QStringLiteral("&cache=\\d{8}\\.\\d+$"));
        QStringList seen;
        for (int channel = 0; channel < 3; ++channel) {
            for (const RecordedRequest &request : servers[channel]->requestsFor("/redir.php")) {
                seen.append(QStringLiteral("%1: %2 %3")
                                .arg(channel + 1)
                                .arg(QString::fromLatin1(request.target).remove(stamp),
                                     QString::fromLatin1(request.values("User-Agent").value(0))));
            }
        }
        return seen;
    }
};
