// Errors that escape a handler are shown, and the program goes on.
#include "fixture.h"

#include "fileutil/fileio.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>
#include <stdexcept>

using namespace keyvale;
using namespace keyvale::testing;

namespace {

// Counts each User event and then throws from its handler; any other event type goes to the base
// QObject handling.
class Throwing : public QObject {
public:
    // Incremented before the throw, so it also counts the events whose handling failed.
    int handled = 0;
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        ++handled;
        throw std::runtime_error("диск полон");
    }
};

} // namespace

TEST(ErrorReport, AnErrorEscapingAHandlerIsShownAndTheLoopGoesOn) {
    Throwing target;
    ModalScript script;
    // One scripted box per posted event: if the loop stopped after the first throw, the second
    // event would never run, handled would stay at 1 and the wait below would time out.
    script.message(QStringLiteral("Ошибка")).message(QStringLiteral("Ошибка"));
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    EXPECT_TRUE(QTest::qWaitFor([&] { return script.done() && target.handled == 2; }));
    // Each box's text is exactly the exception's message.
    EXPECT_EQ(script.messages, QStringList(2, QStringLiteral("диск полон")));
}

// A card file that cannot be written at exit: the reason is shown, nothing
// crashes, and the user may leave without saving.
TEST(ErrorReport, ASaveThatFailsAtExitIsReported) {
    ProgramDir dir;
    // The card is placed in a folder the program directory does not have, so writing it at exit
    // fails.
    const std::string cardPath = dir.file("missing-folder/my.kvn");
    dir.writeSettings(cardPath);
    auto form = openProgram(dir, QStringLiteral("pw"));
    QTest::mouseClick(form->ToolButton1, Qt::LeftButton);
    ModalScript script;
    // The error box is matched by its title; its text is recorded and the leave-without-saving
    // button is pressed, which the scripted "Подтверждение" box then confirms with Yes.
    script.step([](QWidget* w) { return messageTitle(w) == QStringLiteral("Ошибка"); },
                [&script](QWidget* w) {
                    auto* box = qobject_cast<QMessageBox*>(w);
                    script.messages << box->text();
                    for (QAbstractButton* b : box->buttons())
                        if (b->text() == QStringLiteral("Выйти без сохранения"))
                            QTest::mouseClick(b, Qt::LeftButton);
                });
    script.message(QStringLiteral("Подтверждение"), QMessageBox::Yes);
    closeProgram(*form);
    EXPECT_TRUE(QTest::qWaitFor([&] { return script.done(); }));
    EXPECT_TRUE(script.messages.value(0).contains(QStringLiteral("missing-folder")));
    EXPECT_FALSE(fileExists(cardPath));
    EXPECT_TRUE(fileExists(dir.settingsPath()));
}
