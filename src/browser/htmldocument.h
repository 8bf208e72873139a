#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace browser {

// The document a browser shows. Written text is kept as written, so that what
// a start page consists of can be compared exactly.
class HtmlDocument final : public QObject
{
    Q_OBJECT
public:
    // Answers whether the page's context menu may be shown.
    using ContextMenuHandler = std::function<bool()>;

    explicit HtmlDocument(QObject *parent = nullptr) : QObject(parent) {}

    void open();
    void writeln(const QString &text);
    void close();

    QString writtenText() const { return text_; }

    void setOnContextMenu(ContextMenuHandler handler) { oncontextmenu_ = std::move(handler); }
    // Raised when the user asks for the context menu; false cancels it.
    bool oncontextmenu() const { return !oncontextmenu_ || oncontextmenu_(); }

signals:
    // Writing has ended: the text is to be shown.
    void closed();

private:
    QString text_;
    ContextMenuHandler oncontextmenu_;
};

} // namespace browser
