// The clipboard of a real X server, read and taken by another program
// (xclip). Runs only on the xcb platform: ctest starts these under Xvfb; the
// offscreen clipboard has no other programs and no primary selection.
#include "fixture.h"

#include "ui/mainwindow/clipboardguard.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace keyvale;
using namespace keyvale::testing;
using namespace std::chrono_literals;

namespace {

// What another program reads from a selection, or nullopt when there is
// nothing to read. The event loop runs meanwhile: this process may be the
// one that has to answer.
std::optional<QString> xclipRead(const char* selection) {
    QProcess p;
    p.start(QStringLiteral("xclip"),
            {QStringLiteral("-o"), QStringLiteral("-selection"), QString::fromLatin1(selection)});
    if (!p.waitForStarted(5000)) return std::nullopt;
    EXPECT_TRUE(QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 10000));
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput());
}

class X11Clipboard : public WindowTest {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (ctest runs these under Xvfb)";
        if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
            GTEST_SKIP() << "needs xclip";
        karts_t k = makeTable({{"Mail"}});
        k[0].rows = {{"login", "bob", 0}, {"password", "s3cret", kAttrHidden}};
        dir.prepare(k, "pw");
        form = openProgram(dir, "pw");
        clickNode(*form, nodeOf(*form, 1));
    }
    void TearDown() override {
        if (other_.state() != QProcess::NotRunning) {
            other_.kill();
            other_.waitForFinished(5000);
        }
        WindowTest::TearDown();
    }
    void copyHidden() {
        form->StringGrid1->setCurrentCell(1, 0);
        QTest::mouseClick(form->ToolButton10, Qt::LeftButton);
    }
    // Another program takes the clipboard with its own text and keeps it.
    void otherProgramCopies(const QString& text) {
        other_.start(QStringLiteral("xclip"),
                     {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                      QStringLiteral("clipboard"), QStringLiteral("-i")});
        ASSERT_TRUE(other_.waitForStarted(5000));
        other_.write(text.toUtf8());
        other_.closeWriteChannel();
    }
    ClipboardGuard& guard() const { return *form->clipboardGuard(); }

    QProcess other_;
};

} // namespace

TEST_F(X11Clipboard, AnotherProgramReadsTheValueButNeverFromThePrimarySelection) {
    guard().setDelay(1500ms);
    copyHidden();
    EXPECT_EQ(xclipRead("clipboard"), QStringLiteral("s3cret"));
    const std::optional<QString> primary = xclipRead("primary");
    EXPECT_TRUE(!primary || !primary->contains(QStringLiteral("s3cret"))) << primary->toStdString();
    // Cleared after the delay: no program can read it any more.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !xclipRead("clipboard").has_value(); }, 10000));
}

TEST_F(X11Clipboard, WhatAnotherProgramCopiedStaysAfterTheDelayAndAtTheEnd) {
    guard().setDelay(500ms);
    copyHidden();
    ASSERT_EQ(xclipRead("clipboard"), QStringLiteral("s3cret"));
    otherProgramCopies(QStringLiteral("from elsewhere"));
    // Losing the clipboard ends the count.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !guard().pending(); }, 10000));
    QTest::qWait(1500); // three times the delay: time in which a wrong clear would happen
    EXPECT_EQ(xclipRead("clipboard"), QStringLiteral("from elsewhere"));
    closeProgram(*form);
    form.reset();
    EXPECT_EQ(xclipRead("clipboard"), QStringLiteral("from elsewhere"));
}

TEST_F(X11Clipboard, EndingTheProgramTakesTheValueAway) {
    copyHidden(); // the full 30 seconds: the end comes first
    ASSERT_EQ(xclipRead("clipboard"), QStringLiteral("s3cret"));
    closeProgram(*form);
    form.reset();
    EXPECT_FALSE(xclipRead("clipboard").has_value());
}
