#pragma once

#include <QDir>
#include <QMetaType>
#include <QString>
#include <QStringList>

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

// The engine's homes that programs made in `folder`, their TMPDIR.
inline QStringList engineHomes(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("mirrorboard-engine-*")},
                                  QDir::Dirs | QDir::NoDotAndDotDot);
}
