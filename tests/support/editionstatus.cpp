/*
 * Reads an edition's status label and waits on its text during a load.
 */
#include "tests/support/editionstatus.h"

#include "tests/support/timeouts.h"

#include <QLabel>
#include <QTest>

QString EditionStatus::of(const QWidget &form) const
{
    const auto *line = form.findChild<QLabel *>(label);
    // A missing label gives a text naming it, so the failed comparison shows why.
    return line ? line->text() : QStringLiteral("(no %1)").arg(label);
}

void showUntilStartPageComplete(QWidget &form, const EditionStatus &status)
{
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTRY_COMPARE_WITH_TIMEOUT(status.of(form), status.complete, timeouts::load);
}
