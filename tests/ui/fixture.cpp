/*
 * Builds temporary program directories holding a settings file and a card file encrypted with a
 * key table derived from a password, starts the real window on them, and reads its tree and
 * selection back. ModalScript filters every application event: each top-level window shown or
 * hidden, and each step added, queues one look at the active modal widget. The front step answers
 * it if it matches, otherwise a ten-second watchdog fails the test and closes it. A script must
 * exist before the code that opens its dialogs runs, and it checks on destruction that every step
 * was used.
 */
#include "fixture.h"

#include "cardstore/cardfile.h"
#include "cardstore/cardtext.h"
#include "cardstore/cipher.h"
#include "fileutil/fileio.h"
#include "fileutil/lines.h"
#include "settings/settings.h"
#include "tests/support/cardlines.h"
#include "ui/dialogs/tform2.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <fstream>
#include <gtest/gtest.h>
#include <ostream>
#include <sstream>

namespace keyvale {

// Found by argument-dependent lookup in namespace keyvale, so gtest prints sections this way; a
// row's attribute is printed as a number.
void PrintTo(const tkart& k, std::ostream* out) {
    *out << "{" << k.id << " <" << k.parent << " \"" << k.name << "\" [";
    for (const tzapkart& r : k.rows)
        *out << " {\"" << r.field << "\", \"" << r.value << "\", " << int(r.attr) << "}";
    *out << " ] notes \"" << k.notes << "\"" << (k.expanded ? " expanded" : "") << "}";
}

} // namespace keyvale

namespace keyvale::testing {

// Each spec appends one section under its parent through appendSection, then its name and
// expansion are set on that last element.
karts_t makeTable(std::initializer_list<SectionSpec> sections) {
    karts_t karts;
    for (const SectionSpec& s : sections) {
        appendSection(karts, s.parent);
        karts.back().name = s.name;
        karts.back().expanded = s.expanded;
    }
    return karts;
}

ProgramDir::ProgramDir() {
    // The temporary directory is made on construction; a failure only marks the test failed, it
    // does not stop it.
    EXPECT_TRUE(dir_.isValid());
}

std::string ProgramDir::file(std::string_view name) const {
    // For example, file("my.kvn") gives the temporary path followed by "/my.kvn".
    return dir_.path().toStdString() + "/" + std::string(name);
}

// Settings not set here keep their default-constructed values; the five numbers are copied one by
// one.
void ProgramDir::writeSettings(const std::string& dbPath, const std::array<int, 5>& numbers) const {
    Settings s;
    s.dbPath = dbPath;
    for (std::size_t i = 0; i < numbers.size(); ++i)
        s.numbers[i] = numbers[i];
    keyvale::writeSettings(settingsPath(), s);
}

void ProgramDir::writeCard(const karts_t& karts, std::string_view password) const {
    writeCardText(buildCardText(karts), password);
}

void ProgramDir::writeCardText(const std::vector<std::string>& lines,
                               std::string_view password) const {
    // readCard derives its key table the same way, so a card written and read with the same
    // password round-trips.
    writeCardFile(cardPath(), lines, deriveKeyTable(password));
}

// Settings come first, naming the card path that writeCard then fills.
void ProgramDir::prepare(const karts_t& karts, std::string_view password) const {
    writeSettings(cardPath());
    writeCard(karts, password);
}

karts_t ProgramDir::readCard(std::string_view password) const {
    karts_t karts;
    const auto text = readCardFile(cardPath(), deriveKeyTable(password));
    EXPECT_TRUE(text.has_value()) << "the card file does not open with the password";
    // With no text, the empty table is returned, and the failure is already recorded.
    if (!text) return karts;
    const auto error = readCardText(*text, karts);
    // The streamed reason is evaluated only when the expectation fails, that is, only when error
    // holds a value.
    EXPECT_FALSE(error.has_value()) << error->reason;
    return karts;
}

std::string readFileBytes(const std::string& path) {
    return readWholeFile(path);
}

void writeFileBytes(const std::string& path, std::string_view bytes) {
    // Binary mode and truncation make the file hold exactly these bytes, replacing any old
    // content.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(out.good()) << path;
}

std::vector<std::string> readLines(const std::string& path) {
    return splitLines(readWholeFile(path));
}

// ---- ModalScript

ModalScript::ModalScript() {
    qApp->installEventFilter(this);
    watchdog_.setSingleShot(true);
    // This is the wait, in milliseconds, before an unanswered dialog is failed and closed.
    watchdog_.setInterval(10000);
    connect(&watchdog_, &QTimer::timeout, this, &ModalScript::closeUnexpected);
}

ModalScript::~ModalScript() {
    qApp->removeEventFilter(this);
    EXPECT_TRUE(steps_.empty()) << steps_.size() << " expected dialog(s) never appeared";
}

ModalScript& ModalScript::step(std::function<bool(QWidget*)> matches,
                               std::function<void(QWidget*)> act) {
    steps_.push_back({std::move(matches), std::move(act)});
    // The dialog may be up already.
    lookSoon();
    return *this;
}

// A dialog becomes the modal one on top when it shows, or when the one above
// it goes; it is answered once its own event loop runs.
bool ModalScript::eventFilter(QObject* watched, QEvent* event) {
    // Only top-level windows count, and false lets every event go on to its widget unchanged.
    if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) &&
        watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
        lookSoon();
    return false;
}

void ModalScript::lookSoon() {
    // Queued so that the look runs after the show or hide has been handled and the active modal
    // widget is settled.
    QMetaObject::invokeMethod(this, &ModalScript::answer, Qt::QueuedConnection);
}

void ModalScript::answer() {
    // While an answer is pending, further looks pass, so one dialog never takes two steps.
    if (busy_) return;
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) {
        watchdog_.stop();
        return;
    }
    // Only the front step is tried: steps match strictly in order, and a later matching step waits
    // its turn.
    if (steps_.empty() || !steps_.front().matches(modal)) {
        // No step expects it (yet): if none comes, the watchdog closes it.
        if (!watchdog_.isActive()) watchdog_.start();
        return;
    }
    watchdog_.stop();
    Step s = std::move(steps_.front());
    steps_.pop_front();
    // Answer from the event loop, not from inside this look: the answer may
    // open a nested dialog, which must be seen showing.
    busy_ = true;
    // The QPointer becomes null if the dialog is destroyed before the timer fires, and the act is
    // then skipped.
    QTimer::singleShot(0, this, [this, s, w = QPointer<QWidget>(modal)] {
        // Cleared before act runs, because act may open a nested dialog whose exec() blocks here;
        // its Show must find busy_ false.
        busy_ = false;
        if (w) s.act(w);
    });
}

void ModalScript::closeUnexpected() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    ADD_FAILURE() << "unexpected dialog: " << modal->metaObject()->className() << " \""
                  << modal->windowTitle().toStdString() << "\" "
                  << (qobject_cast<QMessageBox*>(modal)
                          ? qobject_cast<QMessageBox*>(modal)->text().toStdString()
                          : std::string());
    // reject() makes a dialog's exec() return rejected; other modal widgets are just closed.
    if (auto* d = qobject_cast<QDialog*>(modal))
        d->reject();
    else
        modal->close();
}

namespace {

void typePassword(TForm2* dialog, const QString& text) {
    // Cleared first so the typed text replaces whatever the field held.
    dialog->Edit1->clear();
    typeText(dialog->Edit1, text);
}

QAbstractButton* fileDialogButton(QWidget* w, QDialogButtonBox::StandardButton which) {
    // A dialog without a child named "buttonBox" gives null, which the callers' ASSERT_NE reports.
    auto* box = w->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    return box ? box->button(which) : nullptr;
}

bool isFileDialog(QWidget* w) {
    return qobject_cast<QFileDialog*>(w) != nullptr;
}
bool isPasswordDialog(QWidget* w) {
    return qobject_cast<TForm2*>(w) != nullptr;
}

} // namespace

ModalScript& ModalScript::password(const QString& text) {
    return step(isPasswordDialog, [text](QWidget* w) {
        auto* d = qobject_cast<TForm2*>(w);
        typePassword(d, text);
        QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
    });
}

ModalScript& ModalScript::passwordByEnter(const QString& text) {
    return step(isPasswordDialog, [text](QWidget* w) {
        auto* d = qobject_cast<TForm2*>(w);
        typePassword(d, text);
        // Return is pressed in the edit, so the dialog's handling of Enter is exercised instead of
        // a button click.
        QTest::keyClick(d->Edit1, Qt::Key_Return);
    });
}

ModalScript& ModalScript::cancelPassword() {
    return step(isPasswordDialog, [](QWidget* w) {
        QTest::mouseClick(qobject_cast<TForm2*>(w)->BitBtn2, Qt::LeftButton);
    });
}

ModalScript& ModalScript::chooseFile(const QString& path) {
    return step(isFileDialog, [path](QWidget* w) {
        auto* edit = w->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // ASSERT_NE returns from this lambda only, not from the test.
        ASSERT_NE(edit, nullptr);
        edit->setText(path);
        QAbstractButton* open = fileDialogButton(w, QDialogButtonBox::Open);
        ASSERT_NE(open, nullptr);
        QTest::mouseClick(open, Qt::LeftButton);
    });
}

ModalScript& ModalScript::cancelFileDialog() {
    return step(isFileDialog, [](QWidget* w) {
        QAbstractButton* cancel = fileDialogButton(w, QDialogButtonBox::Cancel);
        ASSERT_NE(cancel, nullptr);
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
}

ModalScript& ModalScript::message(const QString& title, QMessageBox::StandardButton answer) {
    // Matches by title alone, and this is captured, so the script must outlive the message box.
    return step([title](QWidget* w) { return messageTitle(w) == title; },
                [this, answer](QWidget* w) {
                    auto* box = qobject_cast<QMessageBox*>(w);
                    messages << box->text();
                    QAbstractButton* b = box->button(answer);
                    ASSERT_NE(b, nullptr);
                    QTest::mouseClick(b, Qt::LeftButton);
                });
}

void typeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        // ASCII goes as an ordinary key click; any other character is sent as a key event that
        // carries only its text.
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

QString messageTitle(QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    // Empty for any widget that is not a message box.
    return box ? box->windowTitle() : QString();
}

// ---- the program

std::unique_ptr<TForm1> startProgram(const ProgramDir& dir) {
    auto form = std::make_unique<TForm1>(dir.path());
    form->startUp();
    form->show();
    // A window that opened nothing closes at once instead.
    if (form->isEnabled()) {
        // The wait runs only when the window stayed enabled; otherwise it would time out.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    return form;
}

std::unique_ptr<TForm1> openProgram(const ProgramDir& dir, const QString& password) {
    // Made before startProgram so that its filter already sees the password dialog of start-up;
    // its destructor then checks that the step was used.
    ModalScript script;
    script.password(password);
    return startProgram(dir);
}

void closeProgram(TForm1& form) {
    form.close();
    // qWaitFor gives up after its default timeout, leaving the failure recorded.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }));
}

bool waitClosedByItself(TForm1& form) {
    return QTest::qWaitFor([&] { return !form.isVisible(); });
}

namespace {

// For example, Beta with child Gamma, which has child Delta, appends "Beta(Gamma(Delta))"; a leaf
// appends its name alone.
void describe(const QAbstractItemModel& model, const QModelIndex& node, QString& out) {
    out += node.data().toString();
    const int children = model.rowCount(node);
    if (children == 0) return;
    out += QLatin1Char('(');
    for (int i = 0; i < children; ++i) {
        if (i) out += QLatin1Char(' ');
        describe(model, model.index(i, 0, node), out);
    }
    out += QLatin1Char(')');
}

QModelIndex find(const QAbstractItemModel& model, const QModelIndex& node, int id) {
    // Pre-order search that skips the invalid root and returns the first node with this id.
    if (node.isValid() && TForm1::nodeId(node) == id) return node;
    for (int i = 0; i < model.rowCount(node); ++i)
        if (QModelIndex n = find(model, model.index(i, 0, node), id); n.isValid()) return n;
    return {};
}

} // namespace

QString treeShape(const TForm1& form) {
    QString out;
    const QAbstractItemModel& model = *form.TreeView1->model();
    // Top-level nodes are separated by single spaces, with no brackets around them.
    for (int i = 0; i < model.rowCount(); ++i) {
        if (i) out += QLatin1Char(' ');
        describe(model, model.index(i, 0), out);
    }
    return out;
}

QModelIndex nodeOf(const TForm1& form, int id) {
    return find(*form.TreeView1->model(), QModelIndex(), id);
}

bool isExpanded(const TForm1& form, int id) {
    const QModelIndex node = nodeOf(form, id);
    // A missing node fails the test, and the view then reports the invalid index as not expanded.
    EXPECT_TRUE(node.isValid()) << "no node for section " << id;
    return form.TreeView1->isExpanded(node);
}

bool isSelected(const TForm1& form, const QModelIndex& node) {
    return form.TreeView1->selectionModel()->isSelected(node);
}

bool nothingSelected(const TForm1& form) {
    return form.TreeView1->selectionModel()->selectedIndexes().isEmpty();
}

void clickNode(TForm1& form, const QModelIndex& node) {
    if (!node.isValid()) {
        form.TreeView1->clearSelection();
        return;
    }
    // Scrolling first puts the node's rectangle inside the viewport, where the click at its centre
    // lands.
    form.TreeView1->scrollTo(node);
    const QRect r = form.TreeView1->visualRect(node);
    QTest::mouseClick(form.TreeView1->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_TRUE(isSelected(form, node));
}

} // namespace keyvale::testing
