// A save that fails when the window closes keeps the window and the session's
// work: the user tries again, goes on working, or quits without saving.
#include "fixture.h"

#include "fileutil/fileio.h"
#include "tests/support/faultyfilesystem.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>

#include <cerrno>
#include <gtest/gtest.h>

using namespace keyvale;
using namespace keyvale::testing;

namespace {

const QString kError = QStringLiteral("Ошибка");
const QString kConfirm = QStringLiteral("Подтверждение");

// Clicks the button of the failed-save box with this text.
ModalScript& answerFailedSave(ModalScript& script, const QString& button) {
    return script.step([](QWidget* w) { return messageTitle(w) == kError; },
                       [&script, button](QWidget* w) {
                           auto* box = qobject_cast<QMessageBox*>(w);
                           script.messages << box->text();
                           for (QAbstractButton* b : box->buttons())
                               if (b->text() == button) {
                                   QTest::mouseClick(b, Qt::LeftButton);
                                   return;
                               }
                           ADD_FAILURE() << "no button " << button.toStdString();
                           box->reject();
                       });
}

class FailedSave : public WindowTest {
protected:
    void SetUp() override {
        dir.prepare(makeTable({{"Alpha"}}), "pw");
        before = readFileBytes(dir.cardPath());
        form = openProgram(dir, "pw");
        QTest::mouseClick(form->ToolButton1, Qt::LeftButton); // a change to save
        form->setFileSystem(files);
    }
    void TearDown() override {
        if (form) form->setFileSystem(realFileSystem());
        WindowTest::TearDown();
    }
    // The next save's archive fails as on a full disk (the settings file is
    // written first, the archive second).
    void failTheArchive() { files.setWriteFault({.failAtCall = 2, .error = ENOSPC}); }
    void closeWith(ModalScript& script) {
        form->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return script.done(); }));
    }

    std::string before;
    test::FaultyFileSystem files;
};

} // namespace

TEST_F(FailedSave, GoingOnKeepsTheWindowAndATryAgainSavesWithOneArchive) {
    failTheArchive();
    {
        ModalScript script;
        answerFailedSave(script, QStringLiteral("Продолжить работу"));
        closeWith(script);
        ASSERT_EQ(script.messages.size(), 1);
        EXPECT_TRUE(script.messages[0].contains(QString::fromStdString(dir.file("lb1.zip"))));
        EXPECT_TRUE(script.messages[0].contains(QStringLiteral("No space left on device")));
    }
    EXPECT_TRUE(form->isVisible()) << "the window stays with the session's work";
    EXPECT_EQ(readFileBytes(dir.cardPath()), before);

    // More work, then a close whose first try fails and whose second succeeds.
    QTest::mouseClick(form->ToolButton1, Qt::LeftButton);
    failTheArchive();
    {
        ModalScript script;
        answerFailedSave(script, QStringLiteral("Повторить"));
        closeWith(script);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }));
    EXPECT_EQ(treeShape(*form), QStringLiteral("Alpha Новый Новый"));
    EXPECT_EQ(dir.readCard("pw").size(), 3u);
    EXPECT_EQ(readFileBytes(dir.file("lb1.zip")).empty(), false);
    EXPECT_FALSE(fileExists(dir.file("lb2.zip")));
    form->shutDown(); // main()'s safety net writes nothing more
    EXPECT_FALSE(fileExists(dir.file("lb2.zip")));
}

TEST_F(FailedSave, QuittingWithoutSavingIsConfirmedFirst) {
    failTheArchive();
    ModalScript script;
    answerFailedSave(script, QStringLiteral("Выйти без сохранения"));
    script.message(kConfirm, QMessageBox::No);
    answerFailedSave(script, QStringLiteral("Выйти без сохранения"));
    script.message(kConfirm, QMessageBox::Yes);
    form->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return script.done() && !form->isVisible(); }));
    form->shutDown();
    EXPECT_EQ(readFileBytes(dir.cardPath()), before);
    EXPECT_FALSE(fileExists(dir.file("lb1.zip")));
}
