#include "ui/dialogs/errorreport.h"

#include <QMessageBox>
#include <QString>

namespace keyvale {

void reportProblem(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Ошибка"), text, QMessageBox::Ok, parent);
    box.exec();
}

void reportError(QWidget* parent, const std::exception& error) {
    reportProblem(parent, QString::fromUtf8(error.what()));
}

void reportCardFileError(QWidget* parent) {
    reportProblem(parent, QStringLiteral("Неверный пароль или файл повреждён"));
}

} // namespace keyvale
