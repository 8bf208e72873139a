#pragma once

class QWidget;

namespace browser {

class PagePool;

// Assistive technology is shown the page shown and no other: the spare made
// ready beneath it, the incoming page still loading and the page left are
// drawn for the engine's sake, and a screen reader would read their text as
// the page's. The browser's accessible object lists, of its pages' views,
// the one of the page shown only, asked of the pool each time it is read, so
// that pages changing quickly leave no list behind; the views not listed
// cannot be reached from the window. Each change of the page shown is told
// as the new page's view come into the tree. Costs a look at the pool per
// read of the browser's children, nothing while no assistive technology runs.
void showOnlyPageShown(QWidget &browser, const PagePool &pool);

} // namespace browser
