#include "ui/dialogs/errorreport.h"

#include <QMessageBox>
#include <QString>

namespace keyvale {

void reportError(QWidget* parent, const std::exception& error) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Ошибка"),
                    QString::fromUtf8(error.what()), QMessageBox::Ok, parent);
    box.exec();
}

void reportCardFileError(QWidget* parent) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Ошибка"),
                    QStringLiteral("Неверный пароль или файл повреждён"), QMessageBox::Ok, parent);
    box.exec();
}

} // namespace keyvale
