// The password generator's button on the card toolbar, and the clipboard
// countdown in the status bar.
#include "ui/mainwindow/tform1.h"

#include "ui/dialogs/tform5.h"
#include "ui/mainwindow/cardgridcells.h"
#include "ui/mainwindow/clipboardguard.h"
#include "ui/mainwindow/icons.h"

#include <QLabel>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>

namespace keyvale {

void TForm1::createClipboardGuard() {
    StatusPanel2 = new QLabel(StatusBar1);
    StatusPanel2->setObjectName(QStringLiteral("StatusPanel2"));
    StatusBar1->addWidget(StatusPanel2, 1);
    clipboardGuard_ = new ClipboardGuard(StatusPanel2, this);
}

void TForm1::createGenerateButton() {
    ToolButton11 = new QToolButton(ToolBar2);
    ToolButton11->setObjectName(QStringLiteral("ToolButton11"));
    ToolButton11->setIcon(toolIcon(ToolIcon::GeneratePassword, style()));
    ToolButton11->setToolTip(QStringLiteral("Сгенерировать пароль"));
    ToolButton11->setAutoRaise(true);
    ToolButton11->setFocusPolicy(Qt::NoFocus);
    ToolButton11->setEnabled(false);
    ToolBar2->addWidget(ToolButton11);
    // Like adding a row, a new password belongs to edit mode.
    connect(ToolButton5, &QToolButton::toggled, ToolButton11, &QToolButton::setEnabled);
    connect(ToolButton11, &QToolButton::clicked, this, &TForm1::ToolButton11Click);
}

// The password goes into the current row when its value is empty, otherwise
// into a new row; either way the row is marked hidden (see putPassword).
void TForm1::ToolButton11Click() {
    finishGridEdit();
    if (!selectedSection()) return;
    TForm5 dialog(this);
    if (dialog.exec() != QDialog::Accepted) return;
    tkart* section = selectedSection();
    if (!section) return;
    const std::size_t r =
        putPassword(*section, StringGrid1->currentRow(), dialog.password().toStdString());
    showRows(*StringGrid1, section->rows, r);
    StringGrid1->setCurrentCell(static_cast<int>(r), kValueColumn);
    MarkModified();
}

} // namespace keyvale
