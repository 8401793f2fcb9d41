/*
 * Runs the UI tests inside the program's own application object with its translations installed,
 * using the offscreen platform unless one is already set.
 */
#include "ui/mainwindow/keyvaleapplication.h"

#include <QByteArray>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Headless, also when ctest lists the tests.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    keyvale::KeyvaleApplication app(argc, argv);
    app.installTranslations();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
