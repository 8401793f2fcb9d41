#include "ui/mainwindow/tform1.h"

#include <QApplication>
#include <QByteArray>
#include <QFocusEvent>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeWidget>

namespace keyvale {

namespace {

// The memo's text as typed: plain text would turn no-break spaces into spaces.
std::string notesText(const QPlainTextEdit& memo) {
    QString text = memo.document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text.toStdString();
}

} // namespace

void TForm1::connectNotesHandlers() {
    Memo1->installEventFilter(this);
}

// Editing the notes ends when the memo loses the focus, also to another
// window; not when its own context menu or the Edit menu opens over it, nor
// while the menu bar has the keyboard (Alt, or Escape out of a menu).
bool TForm1::notesEventFilter(QObject* watched, QEvent* event) {
    if (watched != Memo1 || event->type() != QEvent::FocusOut) return false;
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::PopupFocusReason && reason != Qt::MenuBarFocusReason) Memo1EditingDone();
    return false;
}

void TForm1::Memo1EditingDone() {
    tkart* section = selectedSection();
    if (!section) return;
    section->notes = notesText(*Memo1);
    if (!st_.modified) MarkModified();
}

// Closing the window ends the event loop before any control loses the focus:
// an edit still open is finished here, or what was typed in it would be lost.
void TForm1::finishOpenEdits() {
    QWidget* w = QApplication::focusWidget();
    if (!w || w->window() != this) return;
    if (w == Memo1) {
        // Only a change: merely having the focus in the notes writes nothing.
        const tkart* section = selectedSection();
        if (section && section->notes != notesText(*Memo1)) Memo1EditingDone();
    } else if (w != TreeView1 && TreeView1->isAncestorOf(w)) {
        TreeView1->setFocus(Qt::OtherFocusReason); // commits the name being typed
    } else {
        finishGridEdit();
    }
}

// Changing the window's flags hides it; it comes back where it was.
void TForm1::ToolButton4Click() {
    const bool onTop = ToolButton4->isChecked();
    if (onTop == windowFlags().testFlag(Qt::WindowStaysOnTopHint)) return;
    const QByteArray geometry = saveGeometry();
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    restoreGeometry(geometry);
    if (visible) {
        show();
        activateWindow();
    }
}

} // namespace keyvale
