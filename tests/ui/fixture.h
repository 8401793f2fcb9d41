// Shared pieces of the desktop program's tests: a program directory with its
// settings and card files, and a script that answers modal dialogs as they
// appear, clicking their real buttons.
#pragma once

#include "cardstore/cardtable.h"
#include "ui/mainwindow/tform1.h"

#include <QLabel>
#include <QMessageBox>
#include <QModelIndex>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include <array>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace keyvale {
// Sections in test failure messages: id, parent, name, rows, notes, expansion.
void PrintTo(const tkart& section, std::ostream* out);
} // namespace keyvale

namespace keyvale::testing {

// A section for a test table: its name and parent id; ids follow the order.
struct SectionSpec {
    const char* name;
    int parent = 0;
    bool expanded = false;
};
karts_t makeTable(std::initializer_list<SectionSpec> sections);

// The designed geometry, as the first run writes it.
inline constexpr std::array<int, 5> kFirstRunNumbers{240, 400, 160, 79, 79};

// A temporary program directory: the settings file and, by default, the card file.
class ProgramDir {
public:
    ProgramDir();

    QString path() const { return dir_.path(); }
    std::string file(std::string_view name) const;
    std::string cardPath() const { return file("my.kvn"); }
    std::string settingsPath() const { return file("nastr.kvs"); }

    void writeSettings(const std::string& dbPath,
                       const std::array<int, 5>& numbers = kFirstRunNumbers) const;
    void writeCard(const karts_t& karts, std::string_view password) const;
    void writeCardText(const std::vector<std::string>& lines, std::string_view password) const;
    // The settings file naming the card file, and the card file with this table.
    void prepare(const karts_t& karts, std::string_view password) const;

    // The card file read back with the password; fails the test when it does not open.
    karts_t readCard(std::string_view password) const;

private:
    QTemporaryDir dir_;
};

std::string readFileBytes(const std::string& path);
void writeFileBytes(const std::string& path, std::string_view bytes);
std::vector<std::string> readLines(const std::string& path);

// Answers the modal dialogs of a test in order. Each step waits for the dialog
// it expects: a window shown or hidden, or a step added, looks at the modal
// dialog on top. A dialog that no step expects fails the test and is closed
// after a while, so a test never hangs.
class ModalScript : public QObject {
public:
    ModalScript();
    ~ModalScript() override;

    ModalScript& password(const QString& text); // types and clicks OK
    ModalScript& passwordByEnter(const QString& text);
    ModalScript& cancelPassword();
    ModalScript& chooseFile(const QString& path); // the first run's open dialog
    ModalScript& cancelFileDialog();
    // A message box with this title; the text is recorded in `messages`.
    ModalScript& message(const QString& title,
                         QMessageBox::StandardButton answer = QMessageBox::Ok);
    // Any step of one's own: `matches` picks the dialog, `act` answers it.
    ModalScript& step(std::function<bool(QWidget*)> matches, std::function<void(QWidget*)> act);

    bool done() const { return steps_.empty(); }
    QStringList messages;

private:
    struct Step {
        std::function<bool(QWidget*)> matches;
        std::function<void(QWidget*)> act;
    };
    bool eventFilter(QObject* watched, QEvent* event) override;
    void lookSoon();
    void answer();
    void closeUnexpected();

    std::deque<Step> steps_;
    QTimer watchdog_; // for a dialog that no step answers
    bool busy_ = false;
};

// Types the text into the widget key by key, letters beyond ASCII included.
void typeText(QWidget* widget, const QString& text);

// The text of a message box's window, or empty.
QString messageTitle(QWidget* w);

// Starts the program in `dir` the way main() does and waits until its window
// shows; the script answers the dialogs of start-up.
std::unique_ptr<TForm1> startProgram(const ProgramDir& dir);
// Starts the program in `dir` and opens its card file with the password.
std::unique_ptr<TForm1> openProgram(const ProgramDir& dir, const QString& password);
// Closes the window as the user does, which runs the shut-down.
void closeProgram(TForm1& form);
// True when the window closed by itself (nothing opened at start-up).
bool waitClosedByItself(TForm1& form);

// The tree as text: names in depth-first order, children in parentheses,
// e.g. "Alpha Beta(Gamma(Delta))".
QString treeShape(const TForm1& form);
// The node showing section `id`, or an invalid index.
QModelIndex nodeOf(const TForm1& form, int id);
// Whether the node showing section `id` is expanded (there must be one).
bool isExpanded(const TForm1& form, int id);
bool isSelected(const TForm1& form, const QModelIndex& node);
bool nothingSelected(const TForm1& form);
// Selects a node by clicking it, or clears the selection with an invalid index.
void clickNode(TForm1& form, const QModelIndex& node);

// A test on the real window: its program directory, the window once started,
// closed as the user closes it at the end unless the test has ended it.
class WindowTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (form && form->isVisible()) closeProgram(*form);
    }
    // The window's state, read only: tests change it through the widgets.
    const RunState& state() const { return std::as_const(*form).state(); }
    const karts_t& karts() const { return state().karts; }
    bool modified() const { return state().modified; }
    QString status() const { return form->StatusPanel1->text(); }

    ProgramDir dir;
    std::unique_ptr<TForm1> form;
};

} // namespace keyvale::testing
