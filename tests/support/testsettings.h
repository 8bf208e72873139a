#pragma once

#include "tests/support/loopbackserver.h"

#include "config/settings.h"

// Settings whose three redirect hosts are three loopback servers, so that a
// request shows by the server it reached which channel sent it.
inline Settings loopbackSettings(const LoopbackServer &host1, const LoopbackServer &host2,
                                 const LoopbackServer &host3)
{
    return {host1.host(),
            host2.host(),
            host3.host(),
            QStringLiteral("127.0.0.1:9"),
            QStringLiteral("127.0.0.1:7"),
            QStringLiteral("tester@example.org"),
            QStringLiteral("TestTool")};
}
