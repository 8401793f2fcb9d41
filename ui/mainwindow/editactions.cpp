#include "ui/mainwindow/editactions.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

namespace keyvale {

namespace {

template <typename OnLine, typename OnPlain>
void apply(QWidget* w, OnLine onLine, OnPlain onPlain) {
    if (auto* line = qobject_cast<QLineEdit*>(w))
        onLine(line);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        onPlain(plain);
}

// For a command both controls spell alike.
template <typename OnEither> void apply(QWidget* w, OnEither onEither) {
    apply(w, onEither, onEither);
}

// Escape out of a menu, or Alt, puts the focus on the menu bar; the commands
// then still belong to the control the menu was opened over.
bool isMenuBar(const QWidget* w) {
    return qobject_cast<const QMenuBar*>(w) != nullptr;
}

bool clipboardHasText() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    return data && data->hasText();
}

} // namespace

EditActions::EditActions(QWidget* window, Actions actions)
    : QObject(window), window_(window), actions_(actions) {
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { follow(now); });
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &EditActions::update);
    follow(QApplication::focusWidget());
}

QWidget* EditActions::target() const {
    QWidget* w = QApplication::focusWidget();
    if (isMenuBar(w)) w = followed_;
    if (!w || w->window() != window_) return nullptr;
    if (!qobject_cast<QLineEdit*>(w) && !qobject_cast<QPlainTextEdit*>(w)) return nullptr;
    return w;
}

// Listens to the focused text control only, so that its selection, text and
// undo history keep the commands' states current.
void EditActions::follow(QWidget* now) {
    if (isMenuBar(now) && now->window() == window_) {
        update();
        return;
    }
    for (const auto& c : followedSignals_)
        disconnect(c);
    followedSignals_.clear();
    followed_ = nullptr;
    if (now && now == target()) {
        followed_ = now;
        // A closed item editor is deleted while the menu bar has the focus.
        followedSignals_ << connect(now, &QObject::destroyed, this, &EditActions::update);
        if (auto* line = qobject_cast<QLineEdit*>(now)) {
            followedSignals_ << connect(line, &QLineEdit::selectionChanged, this,
                                        &EditActions::update)
                             << connect(line, &QLineEdit::textChanged, this, &EditActions::update);
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(now)) {
            followedSignals_
                << connect(plain, &QPlainTextEdit::selectionChanged, this, &EditActions::update)
                << connect(plain, &QPlainTextEdit::copyAvailable, this, &EditActions::update)
                << connect(plain, &QPlainTextEdit::undoAvailable, this, &EditActions::update)
                << connect(plain, &QPlainTextEdit::textChanged, this, &EditActions::update);
        }
    }
    update();
}

void EditActions::update() {
    bool selection = false;
    bool editable = false;
    bool undo = false;
    QWidget* w = target();
    apply(
        w,
        [&](QLineEdit* e) {
            selection = e->hasSelectedText();
            editable = !e->isReadOnly();
            undo = editable && e->isUndoAvailable();
        },
        [&](QPlainTextEdit* e) {
            selection = e->textCursor().hasSelection();
            editable = !e->isReadOnly();
            undo = editable && e->document()->isUndoAvailable();
        });
    actions_.copy->setEnabled(selection);
    actions_.cut->setEnabled(selection && editable);
    actions_.deleteSelection->setEnabled(selection && editable);
    actions_.paste->setEnabled(editable && clipboardHasText());
    actions_.selectAll->setEnabled(w != nullptr);
    actions_.undo->setEnabled(undo);
}

void EditActions::copy() {
    apply(target(), [](auto* e) { e->copy(); });
}

void EditActions::cut() {
    apply(target(), [](auto* e) { e->cut(); });
}

void EditActions::paste() {
    apply(target(), [](auto* e) { e->paste(); });
}

void EditActions::selectAll() {
    apply(target(), [](auto* e) { e->selectAll(); });
}

// Only a selection is deleted; with none the command does nothing, unlike the
// Delete key typed into the control itself.
void EditActions::deleteSelection() {
    apply(
        target(),
        [](QLineEdit* e) {
            if (e->hasSelectedText() && !e->isReadOnly()) e->del();
        },
        [](QPlainTextEdit* e) {
            QTextCursor c = e->textCursor();
            if (!c.hasSelection() || e->isReadOnly()) return;
            c.removeSelectedText();
            e->setTextCursor(c);
        });
}

void EditActions::undo() {
    apply(target(), [](auto* e) { e->undo(); });
}

} // namespace keyvale
