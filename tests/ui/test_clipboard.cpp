// A copied value leaves the clipboard again: after the delay, and when the
// program ends, unless something else has been copied since.
#include "fixture.h"

#include "ui/mainwindow/clipboardguard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace keyvale;
using namespace keyvale::testing;
using namespace std::chrono_literals;

namespace {

class Clipboard : public WindowTest {
protected:
    void SetUp() override {
        karts_t k = makeTable({{"Mail"}});
        k[0].rows = {{"login", "bob", 0}, {"password", "s3cret", kAttrHidden}};
        dir.prepare(k, "pw");
        form = openProgram(dir, "pw");
        clickNode(*form, nodeOf(*form, 1));
        QGuiApplication::clipboard()->clear();
    }
    void copyRow(int r) {
        form->StringGrid1->setCurrentCell(r, 0);
        QTest::mouseClick(form->ToolButton10, Qt::LeftButton);
    }
    static QString text() { return QGuiApplication::clipboard()->text(); }
    QLabel* countdown() const { return form->StatusPanel2; }
    ClipboardGuard& guard() const { return *form->clipboardGuard(); }
};

} // namespace

TEST_F(Clipboard, ClearedAfterTheDelayWithACountdownBesideTheMark) {
    EXPECT_EQ(guard().delay(), 30s);
    EXPECT_TRUE(countdown()->isHidden());
    guard().setDelay(400ms);
    copyRow(1);
    EXPECT_EQ(text(), QStringLiteral("s3cret"));
    EXPECT_TRUE(countdown()->isVisible());
    EXPECT_EQ(countdown()->text(), QStringLiteral("Скопировано, буфер будет очищен через 1 с"));
    EXPECT_EQ(status(), QString()); // the "*" panel is the described one, untouched
    EXPECT_TRUE(QTest::qWaitFor([&] { return text().isEmpty(); }, 5000));
    EXPECT_TRUE(countdown()->isHidden());
    EXPECT_FALSE(modified());
}

TEST_F(Clipboard, ANewCopyStartsTheCountAgain) {
    guard().setDelay(2500ms);
    copyRow(0);
    EXPECT_EQ(countdown()->text(), QStringLiteral("Скопировано, буфер будет очищен через 3 с"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return countdown()->text().contains(QStringLiteral(" 2 с")); }, 5000));
    copyRow(1);
    EXPECT_EQ(text(), QStringLiteral("s3cret"));
    EXPECT_EQ(countdown()->text(), QStringLiteral("Скопировано, буфер будет очищен через 3 с"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return text().isEmpty(); }, 8000));
}

TEST_F(Clipboard, WhatWasCopiedSinceIsNeverCleared) {
    guard().setDelay(300ms);
    copyRow(1);
    QGuiApplication::clipboard()->setText(QStringLiteral("copied elsewhere"));
    // The count stops at once: nothing of ours is left to clear.
    EXPECT_FALSE(guard().pending());
    EXPECT_TRUE(countdown()->isHidden());
    QTest::qWait(900); // three times the delay: time in which a wrong clear would happen
    EXPECT_EQ(text(), QStringLiteral("copied elsewhere"));
    closeProgram(*form);
    form.reset();
    EXPECT_EQ(text(), QStringLiteral("copied elsewhere"));
}

TEST_F(Clipboard, EndingTheProgramClearsAValueStillThere) {
    copyRow(1); // the full 30 seconds: the end comes first
    EXPECT_TRUE(guard().pending());
    closeProgram(*form);
    form.reset();
    EXPECT_EQ(text(), QString());
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    EXPECT_TRUE(!data || !data->hasText() || data->text().isEmpty());
}
