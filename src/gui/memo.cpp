/*
 * Appends whole lines to a read-only, unwrapped view and scrolls to the newest line; its own line
 * count decides where new blocks start.
 */
#include "gui/memo.h"

#include <QScrollBar>
#include <QTextCursor>

namespace ziv::gui {

Memo::Memo(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setLineWrapMode(QPlainTextEdit::NoWrap);
}

void Memo::addLine(const std::string& line) {
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    // The document starts with one empty block, so the first line fills it; a count rather than
    // the text tells this apart from an empty first line.
    if (lines_ > 0)
        cursor.insertBlock();
    cursor.insertText(QString::fromStdString(line));
    ++lines_;
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void Memo::clearLines() {
    clear();
    lines_ = 0;
}

}  // namespace ziv::gui
