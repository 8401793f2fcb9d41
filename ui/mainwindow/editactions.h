// The six commands of the Edit menu. They act on the text control of the
// window that has the focus (the notes, the grid's cell editor, the tree's
// name editor) and are enabled as that control allows.
#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

class QAction;
class QWidget;

namespace keyvale {

class EditActions : public QObject {
    Q_OBJECT
public:
    struct Actions {
        QAction* copy;
        QAction* cut;
        QAction* paste;
        QAction* selectAll;
        QAction* deleteSelection;
        QAction* undo;
    };

    // Only text controls inside `window` are acted on.
    EditActions(QWidget* window, Actions actions);

    // The text control the commands act on now, or nullptr.
    QWidget* target() const;

public slots:
    void copy();
    void cut();
    void paste();
    void selectAll();
    void deleteSelection();
    void undo();
    // Enables each command as the focused control allows.
    void update();

private:
    void follow(QWidget* now);

    QWidget* window_;
    Actions actions_;
    QPointer<QWidget> followed_;
    QList<QMetaObject::Connection> followedSignals_;
};

} // namespace keyvale
