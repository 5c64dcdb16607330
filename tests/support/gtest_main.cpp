#include "TestEnvironment.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

// Every test binary runs with its home and XDG folders in a temporary folder, so no test
// touches the real home.
int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    TempHome home;
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
