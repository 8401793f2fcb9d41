// The "Сервис" menu: commands on the card file as a whole.
#include "ui/mainwindow/tform1.h"

#include "ui/dialogs/errorreport.h"
#include "ui/dialogs/tform4.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace keyvale {

void TForm1::createServiceMenu() {
    MenuItem2 = menuBar()->addMenu(QStringLiteral("Сервис"));
    MenuItem2->setObjectName(QStringLiteral("MenuItem2"));
    ChangePassword1 = new QAction(QStringLiteral("Сменить пароль..."), this);
    ChangePassword1->setObjectName(QStringLiteral("ChangePassword1"));
    ChangePassword1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    MenuItem2->addAction(ChangePassword1);
    connect(ChangePassword1, &QAction::triggered, this, &TForm1::ChangePassword1Click);
    MenuItem2->addSeparator();
    // Import and export are in tform1_exchange.cpp.
    MenuImport = MenuItem2->addAction(QStringLiteral("Импорт..."), this, &TForm1::MenuImportClick);
    MenuImport->setObjectName(QStringLiteral("MenuImport"));
    MenuExport = MenuItem2->addAction(QStringLiteral("Экспорт..."), this, &TForm1::MenuExportClick);
    MenuExport->setObjectName(QStringLiteral("MenuExport"));
}

// The new key is the run's from now on; like any change, it is written at close.
void TForm1::ChangePassword1Click() {
    reportingErrors(this, [this] {
        TForm4 dialog(this, st_.key);
        if (dialog.exec() != QDialog::Accepted) return;
        st_.key = dialog.takeNewKey();
        MarkModified();
    });
}

} // namespace keyvale
