#pragma once

#include "mirrorboard-lite/litewindow.h"
#include "mirrorboard/fullwindow.h"
#include "update/updaterwindow.h"

#include "tests/support/loopbackserver.h"
#include "tests/support/testhelpers.h"
#include "tests/support/testsettings.h"

#include <QList>
#include <QTest>

// The three programs' windows side by side, as their users first see them.
// Their hosts are one loopback server, which nothing here asks.
struct ProgramWindows
{
    LoopbackServer server;
    Settings settings = loopbackSettings(server, server, server);
    RecordingDesktop desktop;
    mirrorboard::FullWindow full{settings, desktop};
    lite::LiteWindow liteEdition{settings, desktop};
    update::UpdaterWindow updater{settings, desktop};

    // The full edition, the lite edition and the updater, in that order.
    QList<QWidget *> all() { return {&full, &liteEdition, &updater}; }

    // Shows all three; fails the running test unless each is exposed.
    void show()
    {
        for (QWidget *window : all()) {
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
        }
    }
};
