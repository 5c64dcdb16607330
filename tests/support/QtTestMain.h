#pragma once

#include "TestEnvironment.h"

#include <QApplication>
#include <QtTest>

// A QtTest main that runs offscreen with the home and XDG folders in a temporary folder.
#define ZARNOK_QTEST_MAIN(TestClass)                                                           \
    int main(int argc, char *argv[])                                                           \
    {                                                                                          \
        qputenv("QT_QPA_PLATFORM", "offscreen");                                               \
        TempHome home;                                                                         \
        QApplication app(argc, argv);                                                          \
        Q_INIT_RESOURCE(resources);                                                            \
        TestClass tc;                                                                          \
        return QTest::qExec(&tc, argc, argv);                                                  \
    }
