#include "ui/mainwindow/tform1.h"

#include "ui/mainwindow/openedits.h"

#include <QApplication>
#include <QByteArray>
#include <QFocusEvent>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>

namespace keyvale {

namespace {

// The memo's text as typed: plain text would turn no-break spaces into spaces.
QString notesText(const QPlainTextEdit& memo) {
    QString text = memo.document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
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

// Text the user left as it was loaded is not stored again: notes that are not
// UTF-8 keep their bytes.
void TForm1::Memo1EditingDone() {
    tkart* section = shownSection();
    if (!section) return;
    const QString text = notesText(*Memo1);
    if (text != memoBaseline_) {
        section->notes = text.toStdString();
        memoBaseline_ = text;
    }
    MarkModified();
}

void TForm1::loadNotes(const tkart& section) {
    Memo1->setPlainText(QString::fromStdString(section.notes));
    memoBaseline_ = notesText(*Memo1);
}

// Before anything replaces the memo's or the grid's text, and before a save.
// The focus may be anywhere: on the menu bar after Alt, in another window.
void TForm1::storePendingEdits() {
    commitOpenEditor(*TreeView1);
    commitOpenEditor(*StringGrid1);
    if (shownSection() && notesText(*Memo1) != memoBaseline_) Memo1EditingDone();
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
