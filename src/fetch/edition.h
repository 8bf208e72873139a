#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace fetch {

enum class Edition { Full, Lite };

// The channels a window fetches from, one control each, numbered from 1.
inline constexpr int channelCount = 3;

// What an edition shows of a fetch, stage by stage.
struct Texts
{
    // The status line before any page has completed.
    QString start;
    // From a press until the page has arrived (or completed).
    QString loading;
    // Once the page's document has arrived; none where the line waits for
    // the completion.
    std::optional<QString> arrived;
    // The moment a page has completed while the browser is idle, before the
    // controls are put back; none where the end shows at once.
    std::optional<QString> slow;
    QString complete;
    // A fetch of ours that ended in failure.
    QString failed;
    // The fetch controls' captions, channel 1 first.
    QStringList captions;
    // A pressed control's caption until its page has completed, when it takes
    // no press; none where the controls stay as they are.
    std::optional<QString> loadingCaption;
};

const Texts &textsOf(Edition edition);

} // namespace fetch
