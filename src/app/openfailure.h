#pragma once

#include <QUrl>

class QWidget;

namespace app {

// Tells the user that no program could open a web address (on Linux: there
// is no xdg-open), in a modal box over `owner` that shows the address as text
// to select and copy into a browser by hand.
void tellOpenFailed(QWidget *owner, const QUrl &url);

} // namespace app
