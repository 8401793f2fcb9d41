/*
 * Every error path ends in one modal critical box titled "Ошибка" with a single OK button: an
 * exception's text and the fixed card file message both go through reportProblem.
 */
#include "ui/dialogs/errorreport.h"

#include "cardstore/cardkey.h"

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
    reportProblem(parent, QString::fromUtf8(kCardFileMessage));
}

} // namespace keyvale
