/*
 * Builds the OK and Cancel buttons used by the dialogs, named BitBtn1 and BitBtn2, as children of
 * the dialog. OK is the default button and is left unconnected. Cancel is wired to reject().
 */
#include "ui/dialogs/dialogbuttons.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPushButton>
#include <QStyle>

namespace keyvale {

DialogButtons okCancelButtons(QDialog* dialog) {
    auto* ok = new QPushButton(dialog->style()->standardIcon(QStyle::SP_DialogOkButton),
                               QStringLiteral("OK"), dialog);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    ok->setDefault(true);
    // Translated with Qt's own translations.
    auto* cancel = new QPushButton(dialog->style()->standardIcon(QStyle::SP_DialogCancelButton),
                                   QCoreApplication::translate("QPlatformTheme", "Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("BitBtn2"));
    // Cancel is not auto-default, so giving it focus does not make it the button that Enter
    // presses.
    cancel->setAutoDefault(false);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return {ok, cancel};
}

} // namespace keyvale
