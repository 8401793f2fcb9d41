// Import and export in the "Сервис" menu: files of KeePass XML or KeePassXC's
// CSV. The mapping is the interchange library's; this is the dialogs around it.
#include "ui/mainwindow/tform1.h"

#include "cardstore/ioerror.h"
#include "interchange/errors.h"
#include "interchange/interchange.h"
#include "interchange/privatefile.h"
#include "ui/dialogs/errorreport.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

namespace keyvale {

using namespace keyvale::interchange;

namespace {

// The export dialog offers these two filters, but picking one only changes the default suffix; the
// format is decided later from the file name's ending.
const QString kXmlFilter = QStringLiteral("KeePass XML (*.xml)");
const QString kCsvFilter = QStringLiteral("CSV KeePassXC (*.csv)");

// Joins a label and its count with a dash, so a count of 3 gives the label followed by " — 3".
QString counted(const char* what, std::size_t n) {
    return QString::fromUtf8(what) + QStringLiteral(" — ") + QString::number(n);
}

QString joined(const QStringList& parts) {
    return parts.join(QStringLiteral(", "));
}

// What an export left out, or nothing.
QString lossText(const Exported& e, Format format) {
    QStringList parts;
    // Rows and flags that the CSV layout cannot hold are counted only for CSV; the remaining
    // losses apply to both formats.
    if (format == Format::Csv) {
        if (e.csv.customRows) parts << counted("дополнительных строк", e.csv.customRows);
        if (e.csv.flags) parts << counted("признаков «Скрытое»", e.csv.flags);
    }
    if (e.loss.hyperlinkFlags) parts << counted("признаков «Гиперссылка»", e.loss.hyperlinkFlags);
    if (e.loss.otherBits) parts << counted("прочих битов атрибутов", e.loss.otherBits);
    if (e.loss.unshownSections) parts << counted("разделов вне дерева", e.loss.unshownSections);
    if (e.replaced) parts << counted("символов, недопустимых в XML", e.replaced);
    // An empty result means MenuExportClick shows no note after writing.
    if (parts.isEmpty()) return {};
    return QStringLiteral("Не перенесено: ") + joined(parts) + QStringLiteral(".");
}

QString skippedText(const Skipped& s) {
    QStringList parts;
    if (s.history) parts << counted("записей истории", s.history);
    if (s.attachments) parts << counted("вложений", s.attachments);
    if (s.icons) parts << counted("значков", s.icons);
    if (s.recycleBin) parts << counted("записей в корзине", s.recycleBin);
    if (s.expiry) parts << counted("сроков действия", s.expiry);
    QString text;
    if (!parts.isEmpty())
        text = QStringLiteral("Пропущено: ") + joined(parts) + QStringLiteral(".");
    // Joined lines get a line of their own, and are reported even when nothing was skipped.
    if (s.joinedLines) {
        if (!text.isEmpty()) text += QLatin1Char('\n');
        text += QStringLiteral("Переносы строк заменены пробелами: ") +
                QString::number(s.joinedLines) + QStringLiteral(".");
    }
    return text;
}

} // namespace

void TForm1::MenuExportClick() {
    storePendingEdits(); // what is being typed goes out too
    QFileDialog dialog(this, QStringLiteral("Экспорт"), QString::fromStdString(st_.paths.dbDir));
    dialog.setObjectName(QStringLiteral("ExportDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({kXmlFilter, kCsvFilter});
    dialog.setDefaultSuffix(QStringLiteral("xml"));
    // Keeps the suffix added to a bare file name in step with the chosen filter, so the ending
    // check below sees ".csv" when the CSV filter was picked.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        dialog.setDefaultSuffix(filter == kCsvFilter ? QStringLiteral("csv")
                                                     : QStringLiteral("xml"));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString path = dialog.selectedFiles().constFirst();
    // Any name not ending in ".csv" is written as KeePass XML. For example, "list.txt" typed under
    // the CSV filter keeps its own suffix and comes out as XML.
    const Format format = path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)
                              ? Format::Csv
                              : Format::KeePassXml;

    // No is the default button, so pressing Enter at once does not write the unencrypted file.
    const auto answer = QMessageBox::question(
        this, QStringLiteral("Экспорт"),
        QStringLiteral("Файл «%1» не будет зашифрован: любой, кто сможет его прочитать, увидит "
                       "все пароли. Удалите его, когда он станет не нужен. Продолжить?")
            .arg(QFileInfo(path).fileName()),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) return;

    // The loss note is shown only when both exportTable and writePrivateFile return normally.
    reportingErrors(this, [&] {
        const Exported out = exportTable(st_.karts, format, st_.paths.dbName);
        // The file dialog has asked before replacing a file.
        writePrivateFile(path.toStdString(), out.bytes, QFileInfo::exists(path));
        if (const QString loss = lossText(out, format); !loss.isEmpty())
            QMessageBox::information(this, QStringLiteral("Экспорт"), loss);
    });
}

void TForm1::MenuImportClick() {
    storePendingEdits();
    QFileDialog dialog(this, QStringLiteral("Импорт"), QString::fromStdString(st_.paths.dbDir));
    dialog.setObjectName(QStringLiteral("ImportDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(
        {QStringLiteral("KeePass XML или CSV (*.xml *.csv)"), QStringLiteral("Все файлы (*)")});
    // Closing or cancelling the dialog leaves the table and the tree untouched.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const std::string path = dialog.selectedFiles().constFirst().toStdString();

    Parsed parsed;
    try {
        // The format is guessed from the bytes rather than the suffix, since the "all files"
        // filter lets any name through.
        const std::string bytes = readImportFile(path);
        parsed = parseImport(bytes, guessFormat(bytes));
    } catch (const std::exception& e) { // ImportError, IoError: nothing changed
        QMessageBox::critical(this, QStringLiteral("Импорт"),
                              QStringLiteral("Файл не импортирован.\n") +
                                  QString::fromStdString(e.what()));
        return;
    }
    const std::string top = fileNameOf(path);
    // The parsed sections are added to st_.karts under a section named after the file. The
    // returned count is what the message below reports.
    const std::size_t added = importInto(st_.karts, parsed, top, parsed.skipped);
    // The tree is rebuilt only after importInto has changed the table, so it shows the new
    // sections, and only then is the data marked modified.
    RebuildTree();
    MarkModified();

    QString text = QStringLiteral("Добавлено разделов: %1, в разделе «%2».")
                       .arg(added)
                       .arg(QString::fromStdString(top));
    // The skipped and joined-line counts from parsing are appended to the count of added sections
    // in a single message.
    if (const QString skipped = skippedText(parsed.skipped); !skipped.isEmpty())
        text += QLatin1Char('\n') + skipped;
    QMessageBox::information(this, QStringLiteral("Импорт"), text);
}

} // namespace keyvale
