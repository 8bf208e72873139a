#pragma once

#include <QAccessible>
#include <QObject>

namespace browser {

// Lets the engine build what a screen reader reads of its pages while the
// desktop says one is running, and only then: the engine's accessibility
// costs each page's renderer time. The desktop says so in ScreenReaderEnabled
// of org.a11y.Status, on the session bus by the accessibility bus's launcher;
// it is read at start and followed while it changes. Qt turns its own
// accessibility on for any assistive technology the desktop has, and the
// engine follows Qt; this holds the engine back from it without a screen
// reader. To be made after the application object and before the first web
// view, and kept while the program runs.
class ScreenReaderWatch final : public QObject, public QAccessible::ActivationObserver
{
    Q_OBJECT
public:
    ScreenReaderWatch();
    ~ScreenReaderWatch() override;

private slots:
    void statusChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated);

private:
    void accessibilityActiveChanged(bool active) override;
    void setRunning(bool running);
    void tellEngine();

    bool running_ = false;
};

} // namespace browser
