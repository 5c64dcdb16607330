#include "platform/InstanceLock.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

QProcessEnvironment scriptedEnvironment(const QString &locale)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("MIRVEL_NO_DIALOGS"), QStringLiteral("1"));
    env.insert(QStringLiteral("LC_ALL"), locale);
    return env;
}

// True once some process holds the instance lock.
bool lockHeld()
{
    InstanceLock probe;
    return probe.acquire() == InstanceLock::Result::HeldElsewhere;
}

} // namespace

TEST(Instance, secondStartIsRefusedWithTheMessage)
{
    TempHome home;
    QProcess first;
    first.setProcessEnvironment(scriptedEnvironment(QStringLiteral("C")));
    first.start(QStringLiteral(MIRVEL_PATH), {QStringLiteral("noinstall")});
    ASSERT_TRUE(first.waitForStarted());
    for (int i = 0; i < 500 && !lockHeld(); ++i)
        first.waitForReadyRead(20); // waits on the child, not a sleep
    ASSERT_TRUE(lockHeld());

    struct Case
    {
        QString locale;
        QByteArray message;
    };
    const Case cases[] = {
        {QStringLiteral("C"), "Another instance of the Zarnok is already running!"},
        {QStringLiteral("ru_RU.UTF-8"), "Один экземпляр программы Zarnok уже работает!"},
    };
    for (const Case &c : cases) {
        QProcess second;
        second.setProcessEnvironment(scriptedEnvironment(c.locale));
        second.start(QStringLiteral(MIRVEL_PATH), {QStringLiteral("noinstall")});
        ASSERT_TRUE(second.waitForFinished(20000));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_TRUE(second.readAllStandardError().contains(c.message));
    }
    EXPECT_EQ(first.state(), QProcess::Running); // the running instance is not disturbed

    first.kill();
    first.waitForFinished();
    EXPECT_FALSE(lockHeld()); // the lock goes with the process
}

TEST(Instance, startGoesOnWithoutTheGuardWhenNoPlaceIsSafe)
{
    TempHome home;
    // The runtime folder takes no files and the private folder's name is taken by a file.
    qputenv("XDG_RUNTIME_DIR", "/proc");
    QFile planted(home.path() + QStringLiteral("/tmp/mirvel-%1").arg(::geteuid()));
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    planted.close();

    QProcess program;
    program.setProcessEnvironment(scriptedEnvironment(QStringLiteral("C")));
    program.setReadChannel(QProcess::StandardError);
    program.start(QStringLiteral(MIRVEL_PATH), {QStringLiteral("noinstall")});
    ASSERT_TRUE(program.waitForStarted());
    const QByteArray said = "running without the single-instance guard";
    QByteArray err;
    for (int i = 0; i < 500 && !err.contains(said) && program.state() == QProcess::Running; ++i) {
        program.waitForReadyRead(20); // waits on the child, not a sleep
        err += program.readAllStandardError();
    }
    EXPECT_EQ(program.state(), QProcess::Running); // the start went on
    program.kill();
    program.waitForFinished();
    err += program.readAllStandardError();
    EXPECT_EQ(err.count(said), 1) << err.constData();
}
