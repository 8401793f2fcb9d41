// Where the windows of start-up appear.
#include "fixture.h"

#include "ui/dialogs/tform2.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace keyvale;
using namespace keyvale::testing;

namespace {

bool near(QPoint a, QPoint b) {
    return (a - b).manhattanLength() <= 4;
}

} // namespace

// The stored size differs from the designed one: the password dialog must still
// stand in the middle of the window, which shows in the middle of the screen.
TEST(Placement, PasswordDialogCentresOnTheWindowAtItsStoredSize) {
    ProgramDir dir;
    dir.prepare(makeTable({{"Alpha"}}), "pw");
    dir.writeSettings(dir.cardPath(), {600, 500, 200, 90, 120});
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();

    QPoint dialogCentre;
    QPoint windowCentre;
    ModalScript script;
    script.step([](QWidget* w) { return qobject_cast<TForm2*>(w) != nullptr; },
                [&](QWidget* w) {
                    dialogCentre = w->frameGeometry().center();
                    windowCentre = w->parentWidget()->frameGeometry().center();
                    auto* d = qobject_cast<TForm2*>(w);
                    typeText(d->Edit1, QStringLiteral("pw"));
                    QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
                });
    auto form = startProgram(dir);
    EXPECT_TRUE(near(windowCentre, screenCentre)) << windowCentre.x() << "," << windowCentre.y();
    EXPECT_TRUE(near(dialogCentre, screenCentre)) << dialogCentre.x() << "," << dialogCentre.y();
    EXPECT_TRUE(near(form->frameGeometry().center(), screenCentre));
    closeProgram(*form);
}
