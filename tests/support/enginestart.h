#pragma once

#include "browser/enginestart.h"

#include <QtGlobal>

// Prepares the engine as the programs' start does, once per test program,
// from its initMain(); the engine's home goes when the test program ends.
inline void prepareEngineAsProgramsDo()
{
    static const browser::EngineStart engine = browser::prepareEngine();
    if (!engine.isValid())
        qFatal("%s", qPrintable(engine.errorString()));
}
