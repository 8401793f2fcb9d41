// Driving a modal dialog from a test: the interaction is queued before exec() and runs
// once the dialog is the active modal widget.
#pragma once

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

template <class Dialog> void whenModal(std::function<void(Dialog&)> act) {
    QTimer::singleShot(0, [act] {
        Dialog* dialog = nullptr;
        const bool shown = QTest::qWaitFor([&] {
            dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            return dialog && dialog->isVisible();
        });
        if (shown)
            act(*dialog);
        else if (QWidget* other = QApplication::activeModalWidget())
            other->close(); // never leave a test hanging in a modal loop
    });
}
