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

// The password goes into the current row when its value is empty; a value is
// never overwritten: otherwise a new row "Пароль" takes it. Either way the row
// is marked hidden.
void TForm1::ToolButton11Click() {
    finishGridEdit();
    if (!selectedSection()) return;
    TForm5 dialog(this);
    if (dialog.exec() != QDialog::Accepted) return;
    tkart* section = selectedSection();
    if (!section) return;
    int r = StringGrid1->currentRow();
    const bool fits = r >= 0 && rowIndexOf(r) < section->rows.size() &&
                      section->rows[rowIndexOf(r)].value.empty();
    if (!fits) {
        // The inserted event gives the card its new row, as adding a row does.
        r = StringGrid1->rowCount();
        StringGrid1->setRowCount(r + 1);
        if (rowIndexOf(r) >= section->rows.size()) return;
        section->rows[rowIndexOf(r)].field = "Пароль";
        setCellText(*StringGrid1, kFieldColumn, r, QStringLiteral("Пароль"));
    }
    tzapkart& row = section->rows[rowIndexOf(r)];
    row.value = dialog.password().toStdString();
    row.attr |= kAttrHidden;
    setRowAttr(*StringGrid1, r, row.attr);
    setCellText(*StringGrid1, kValueColumn, r, dialog.password());
    StringGrid1->setCurrentCell(r, kValueColumn);
    MarkModified();
}

} // namespace keyvale
