#pragma once

#include "tests/support/loopbackserver.h"

#include <QDir>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QTest>

#include <array>
#include <csignal>
#include <memory>

// The three built programs as the tests here start them; a test's CMake
// entry names their binaries (MIRRORBOARD_FULL_BINARY and the others).
struct Program
{
    QString binary;
    // Its folder, under which click-positions lists its controls.
    QString window;
    bool hasEngine;
};

Q_DECLARE_METATYPE(Program)

inline const Program full{QStringLiteral(MIRRORBOARD_FULL_BINARY), QStringLiteral("mirrorboard"), true};
inline const Program lite{QStringLiteral(MIRRORBOARD_LITE_BINARY), QStringLiteral("mirrorboard-lite"), true};
inline const Program updater{QStringLiteral(MIRRORBOARD_UPDATE_BINARY), QStringLiteral("update"), false};

// The programs' three fixed hosts, the demo ports, on the loopback of the
// test's own network (OWN_NETWORK); a port that cannot be had fails the test.
inline std::array<std::unique_ptr<LoopbackServer>, 3> demoHosts()
{
    std::array<std::unique_ptr<LoopbackServer>, 3> hosts;
    for (std::size_t i = 0; i < hosts.size() && !QTest::currentTestFailed(); ++i)
        hosts[i] = std::make_unique<LoopbackServer>(quint16(8081 + i));
    return hosts;
}

// The engine's homes that programs made in `folder`, their TMPDIR.
inline QStringList engineHomes(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("mirrorboard-engine-*")},
                                  QDir::Dirs | QDir::NoDotAndDotDot);
}

// A row for each program, or for the two editions only, in a column "program".
inline void addProgramRows(bool editionsOnly = false)
{
    QTest::newRow("full edition") << full;
    QTest::newRow("lite edition") << lite;
    if (!editionsOnly)
        QTest::newRow("updater") << updater;
}

// A row for each program and each signal that ends it as a close does, in
// the columns "program" and "signal".
inline void addEndingSignalRows()
{
    for (const Program &program : {full, lite, updater}) {
        QTest::addRow("%s, SIGTERM", qPrintable(program.window)) << program << SIGTERM;
        QTest::addRow("%s, SIGINT", qPrintable(program.window)) << program << SIGINT;
        QTest::addRow("%s, SIGHUP", qPrintable(program.window)) << program << SIGHUP;
    }
}
