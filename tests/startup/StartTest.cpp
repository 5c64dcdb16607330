#include "TestEnvironment.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

// A start as a user makes it, in the Russian and the C locale, with no audio device: the
// window comes up and goes again, and nothing is printed.
class Start : public testing::TestWithParam<const char *>
{
};

TEST_P(Start, aNormalStartPrintsNothing)
{
    TempHome home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("MIRVEL_NO_DIALOGS"), QStringLiteral("1"));
    env.insert(QStringLiteral("MIRVEL_QUIT_WHEN_IDLE"), QStringLiteral("1"));
    env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:/nonexistent/zarnok-test"));
    env.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(GetParam()));
    // The first start writes the settings, the second reads them.
    for (int run = 1; run <= 2; ++run) {
        QProcess mirvel;
        mirvel.setProcessEnvironment(env);
        mirvel.start(QStringLiteral(MIRVEL_PATH), {QStringLiteral("noinstall")});
        ASSERT_TRUE(mirvel.waitForFinished(30000)) << "run " << run;
        EXPECT_EQ(mirvel.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(mirvel.exitCode(), 0);
        EXPECT_EQ(mirvel.readAllStandardOutput().toStdString(), "idle\n") << "run " << run;
        EXPECT_EQ(mirvel.readAllStandardError().toStdString(), "") << "run " << run;
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, Start, testing::Values("ru_RU.UTF-8", "C"));
