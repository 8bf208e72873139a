// The floor for the updater's start-up: a bare Qt Widgets window with three
// push buttons and nothing else.
#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("baseline"));
    auto *layout = new QHBoxLayout(&window);
    for (const char *caption : {"one", "two", "three"})
        layout->addWidget(new QPushButton(QLatin1String(caption)));
    window.show();
    return app.exec();
}
