#pragma once

#include <QUrl>

class QWidget;

namespace app {

// Tells the user that the default browser could not be opened on a web
// address (on Linux: no xdg-open, or one that found no browser or whose
// browser failed), in a modal box over `owner` that shows the address as text
// to select and copy into a browser by hand.
void tellOpenFailed(QWidget *owner, const QUrl &url);

} // namespace app
