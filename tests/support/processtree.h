#pragma once

#include "platform/processes.h"

// A process and all its descendants: the program and its web engine
// processes, as the program's own platform layer lists them.
using platform::processTree;
