// The password generator: its dialog and where OK puts the password.
#include "fixture.h"

#include "ui/dialogs/tform5.h"
#include "ui/mainwindow/cardgridcells.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace keyvale;
using namespace keyvale::testing;

namespace {

// ASCII punctuation, used to show that no such character remains once the fourth set's box is
// clicked.
const QString kSymbols = QStringLiteral("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~");

// True as soon as any character of s is in chars; false for an empty s.
bool hasAnyOf(const QString& s, const QString& chars) {
    for (QChar c : s)
        if (chars.contains(c)) return true;
    return false;
}

// One section, Mail, with a login row holding "bob" and a password row with an empty value; it is
// selected once the program opens.
class Generate : public WindowTest {
protected:
    void SetUp() override {
        karts_t k = makeTable({{"Mail"}});
        k[0].rows = {{"login", "bob", 0}, {"password", "", 0}};
        dir.prepare(k, "pw");
        form = openProgram(dir, "pw");
        form->resize(420, 560);
        clickNode(*form, nodeOf(*form, 1));
    }
    void click(QToolButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    // Makes row r current in column 0; on OK, the dialog fills or adds depending on the current
    // row's value.
    void currentRow(int r) { form->StringGrid1->setCurrentCell(r, 0); }
    // Opens the dialog, lets `act` work it and returns the password it showed.
    QString runDialog(const std::function<void(TForm5*)>& act) {
        QString shown;
        ModalScript script;
        script.step([](QWidget* w) { return qobject_cast<TForm5*>(w) != nullptr; },
                    [&](QWidget* w) {
                        auto* d = qobject_cast<TForm5*>(w);
                        act(d);
                        shown = d->password();
                    });
        click(form->ToolButton11);
        EXPECT_TRUE(QTest::qWaitFor([&] { return script.done(); }));
        return shown;
    }
    const std::vector<tzapkart>& rows() const { return karts()[0].rows; }
};

} // namespace

TEST_F(Generate, TheButtonBelongsToEditMode) {
    EXPECT_EQ(form->ToolButton11->toolTip(), QStringLiteral("Сгенерировать пароль"));
    // Disabled in view mode; ToolButton5 switches edit mode on and then off again.
    EXPECT_FALSE(form->ToolButton11->isEnabled());
    click(form->ToolButton5);
    EXPECT_TRUE(form->ToolButton11->isEnabled());
    click(form->ToolButton5);
    EXPECT_FALSE(form->ToolButton11->isEnabled());
}

TEST_F(Generate, TheDialogFollowsLengthAndSets) {
    click(form->ToolButton5);
    currentRow(1);
    runDialog([](TForm5* d) {
        EXPECT_EQ(d->SpinEdit1->value(), 20);
        EXPECT_EQ(d->SpinEdit1->minimum(), 8);
        EXPECT_EQ(d->SpinEdit1->maximum(), 128);
        EXPECT_EQ(d->password().size(), 20);
        EXPECT_EQ(d->Label1->text(), QStringLiteral("130 бит"));
        d->SpinEdit1->setValue(40);
        EXPECT_EQ(d->password().size(), 40);
        // The click at x 6, halfway down the box, lands on the check indicator rather than the
        // label.
        QTest::mouseClick(d->CheckBoxes[3], Qt::LeftButton, {},
                          QPoint(6, d->CheckBoxes[3]->height() / 2));
        EXPECT_FALSE(hasAnyOf(d->password(), kSymbols)) << d->password().toStdString();
        d->CheckBox5->setChecked(true);
        EXPECT_FALSE(hasAnyOf(d->password(), QStringLiteral("0O1lI")));
        const QString before = d->password();
        QTest::mouseClick(d->Button1, Qt::LeftButton);
        EXPECT_NE(d->password(), before);
        // The last chosen set cannot be taken away.
        d->CheckBoxes[0]->setChecked(false);
        d->CheckBoxes[1]->setChecked(false);
        EXPECT_FALSE(d->CheckBoxes[2]->isEnabled());
        EXPECT_TRUE(d->CheckBoxes[0]->isEnabled());
        // Removing every character outside 2-9 changes nothing: only digits remain, and 0 and 1
        // are already excluded as look-alikes.
        EXPECT_EQ(d->password(), QString(d->password()).remove(QRegularExpression("[^2-9]")));
        // BitBtn2 closes the dialog without touching the row or the modified flag.
        QTest::mouseClick(d->BitBtn2, Qt::LeftButton);
    });
    EXPECT_EQ(rows()[1].value, "");
    EXPECT_FALSE(modified());
}

TEST_F(Generate, OkFillsAnEmptyValueOrAddsARowNeverOverwriting) {
    click(form->ToolButton5);
    currentRow(1);
    const QString first =
        runDialog([](TForm5* d) { QTest::mouseClick(d->BitBtn1, Qt::LeftButton); });
    ASSERT_EQ(first.size(), 20);
    ASSERT_EQ(rows().size(), 2u);
    EXPECT_EQ(rows()[1].value, first.toStdString());
    EXPECT_EQ(rows()[1].attr, kAttrHidden);
    EXPECT_EQ(textAt(*form->StringGrid1, 1, kValueColumn), first);
    EXPECT_TRUE(modified());
    EXPECT_EQ(status(), QStringLiteral("*"));

    // Row 0 already holds a value, so OK appends a new hidden "Пароль" row instead of overwriting
    // it.
    currentRow(0); // "bob" stays
    const QString second =
        runDialog([](TForm5* d) { QTest::mouseClick(d->BitBtn1, Qt::LeftButton); });
    ASSERT_EQ(rows().size(), 3u);
    EXPECT_EQ(rows()[0], (tzapkart{"login", "bob", 0}));
    EXPECT_EQ(rows()[1].value, first.toStdString());
    EXPECT_EQ(rows()[2], (tzapkart{"Пароль", second.toStdString(), kAttrHidden}));
    EXPECT_EQ(form->StringGrid1->rowCount(), 3);
    EXPECT_EQ(textAt(*form->StringGrid1, 2, kFieldColumn), QStringLiteral("Пароль"));

    // Back in view mode the new rows are masked, and the card is saved with them.
    click(form->ToolButton5);
    // In view mode the new hidden value is masked, so the cell text is empty.
    EXPECT_EQ(form->StringGrid1->item(2, 1)->text(), QString());
    closeProgram(*form);
    // The saved card holds the same rows as the table in memory, including both generated
    // passwords.
    EXPECT_EQ(dir.readCard("pw")[0].rows, rows());
}
