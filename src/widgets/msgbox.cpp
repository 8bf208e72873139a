/*
 * Builds a message box and either runs it or answers it from one prepared answer held in a
 * function-local static. The box is fully set up before it reaches ask, so a test is shown the
 * same settings a user's box would have. Taking the answer empties the slot, so it serves a single
 * box.
 */
#include "widgets/msgbox.h"

#include <QPushButton>

#include <optional>
#include <utility>

namespace widgets {

namespace {

struct NextAnswer
{
    QMessageBox::StandardButton answer;
    std::function<void(const MessageBoxContent &)> seen;
};

std::optional<NextAnswer> &nextAnswer()
{
    static std::optional<NextAnswer> next;
    return next;
}

MessageBoxContent contentOf(QMessageBox &box)
{
    // Filled by position, so the order must match MessageBoxContent's fields.
    return {box.parentWidget(),
            box.windowTitle(),
            box.text(),
            box.textFormat(),
            box.icon(),
            box.standardButtons(),
            box.standardButton(box.defaultButton()),
            box.standardButton(box.escapeButton()),
            box.windowModality()};
}

// Shows the box and waits until it is closed, unless a test answers it.
QMessageBox::StandardButton ask(QMessageBox &box)
{
    // The slot is emptied before seen runs, so seen can itself prepare the answer for a following
    // box.
    if (std::optional<NextAnswer> next = std::exchange(nextAnswer(), std::nullopt)) {
        if (next->seen)
            next->seen(contentOf(box));
        return next->answer;
    }
    box.exec();
    return box.standardButton(box.clickedButton());
}

} // namespace

QMessageBox::StandardButton showMessageBox(QWidget *owner, const QString &prompt, const QString &title)
{
    QMessageBox box(QMessageBox::NoIcon, title,
                    QString(prompt).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), QMessageBox::Ok,
                    owner);
    // The default format would guess, and render a prompt that looks like HTML as markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.setDefaultButton(QMessageBox::Ok);
    // Closing the box with Esc or from its title bar thus counts as OK.
    box.setEscapeButton(QMessageBox::Ok);
    return ask(box);
}

void setNextMessageBoxAnswer(QMessageBox::StandardButton answer,
                             std::function<void(const MessageBoxContent &)> seen)
{
    nextAnswer() = NextAnswer{answer, std::move(seen)};
}

void clearNextMessageBoxAnswer()
{
    nextAnswer().reset();
}

} // namespace widgets
