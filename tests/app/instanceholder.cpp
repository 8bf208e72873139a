// A copy of a program as the single-instance test needs one, in a process of
// its own: `instanceholder <program> <how>` holds the program's place and
// says on standard output what it did. <how> is "answers", "hangs" (its main
// thread waits for ever once it holds the place) or "hangs, deaf" (the same,
// and it ignores being asked to end).

#include "app/singleinstance.h"

#include <QApplication>
#include <QEvent>
#include <QSemaphore>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <cstdio>

namespace {

void say(const char *line)
{
    std::puts(line);
    std::fflush(stdout);
}

// Says when it is brought back from the taskbar.
class Window final : public QWidget
{
protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::WindowStateChange && !isMinimized())
            say("raised");
        QWidget::changeEvent(event);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    const QString how = arguments.value(2);
    if (how == QLatin1String("hangs, deaf"))
        std::signal(SIGTERM, SIG_IGN);
    app::SingleInstance instance(arguments.value(1));
    if (instance.runsElsewhere()) {
        say("elsewhere");
        return 0;
    }
    Window window;
    window.showMinimized();
    instance.bringsToFront(&window);
    QTimer::singleShot(0, [how] {
        if (how == QLatin1String("answers")) {
            say("holds");
            return;
        }
        say("hangs");
        QSemaphore never;
        never.acquire();
    });
    return QApplication::exec();
}
