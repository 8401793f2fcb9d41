#include "ui/dialogs/bitbtn.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QStyle>

void makeOkButton(QPushButton& button) {
    button.setText(QStringLiteral("OK"));
    button.setIcon(button.style()->standardIcon(QStyle::SP_DialogOkButton));
}

void makeCancelButton(QPushButton& button) {
    // A button box knows the platform's caption in the user's language.
    QDialogButtonBox standard(QDialogButtonBox::Cancel);
    button.setText(standard.button(QDialogButtonBox::Cancel)->text());
    button.setIcon(button.style()->standardIcon(QStyle::SP_DialogCancelButton));
}
