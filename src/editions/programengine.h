#pragma once

#include "app/program.h"

#include <memory>

namespace editions {

// The engine's part of an edition's start: the engine prepared before the
// application object, the screen reader watch once it exists. Null when the
// engine's home cannot be made.
std::unique_ptr<app::ProgramEngine> startProgramEngine();

} // namespace editions
