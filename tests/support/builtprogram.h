#pragma once

#include "tests/support/openerstandin.h"

#include <QMetaType>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A built program run as its user would run it, on the test's display, and
// acted on only through the X server. It gets a home of its own, so that what
// it leaves there shows, and no desktop session: an address it opens reaches
// a stand-in for the desktop's opener, or nothing at all.
class BuiltProgram
{
public:
    enum class Opener {
        Succeeds, // a stand-in that records each call, first on the path
        Fails,    // the same, failing each call
        Missing,  // nothing on the path at all
    };

    // `window` names the program's folder, under which click-positions lists
    // its controls.
    BuiltProgram(const QString &binary, const QString &window, Opener opener = Opener::Succeeds);
    ~BuiltProgram();

    // A variable set for the program on top of its own home and path.
    void setEnvironment(const QString &name, const QString &value) { environment_.insert(name, value); }
    // What the program prints on standard error goes to this file, not the test's log.
    void setErrorFile(const QString &path) { errorFile_ = path; }
    // What it printed there, or why that cannot be read. The engine's own
    // word that root runs it without its sandbox is left out: not the program's.
    QString printedErrors() const;

    // Starts the program and waits until its one window is shown and active;
    // fails the running test otherwise.
    void start();

    // The program's process, to signal it or read how it ended.
    QProcess &process() { return process_; }

    QString window() const { return window_; }
    QStringList visibleWindows() const;
    QProcess::ProcessState state() const { return process_.state(); }

    // A left click on a control, at its point in click-positions.
    void click(const QString &control);
    // Keys by their X names ("alt+F4"), pressed on the window.
    void pressKeys(const QString &keys);
    // Alt+F4, with which the window manager asks the window to close; again
    // while the window is still shown a moment later, as the window manager
    // now and then loses a press that comes as it hands the window the focus.
    void closeWithAltF4();
    // Text typed into whatever has the focus.
    void type(const QString &text);

    QStringList openerCalls() const { return opener_ ? opener_->calls() : QStringList(); }
    // Everything the program left in its home.
    QStringList filesInHome() const;

    // Waits for the program to end and checks that it ended normally with status 0.
    void verifyEndsWithStatusZero();

private:
    QString binary_;
    QString name_;
    std::unique_ptr<OpenerStandIn> opener_;
    QTemporaryDir dir_;
    QProcessEnvironment environment_;
    QString errorFile_;
    QProcess process_;
    QString window_;
};
Q_DECLARE_METATYPE(BuiltProgram::Opener)
