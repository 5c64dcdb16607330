#include "platform/Registry.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(Registry, valuesSurviveCloseAndReload)
{
    TempHome home;
    {
        Registry reg;
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Qel\\Mirvel\\"), true));
        reg.WriteString(QStringLiteral("LogFont"), QStringLiteral("Arial \"Narrow\" \\ Ёж"));
        reg.WriteInteger(QStringLiteral("Count"), -5);
        reg.WriteBinaryData(QStringLiteral("Heart"), QByteArray::fromHex("00ff10"));
        reg.CloseKey();
    }
    EXPECT_EQ(Registry::HiveFile(Registry::CurrentUser),
              home.configHome() + QStringLiteral("/Qel/user.reg"));
    Registry::ForgetLoadedHives();
    Registry reg;
    ASSERT_FALSE(reg.OpenKey(QStringLiteral("\\Software\\Missing"), false));
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\software\\qel\\mirvel"), false));
    EXPECT_EQ(reg.ReadString(QStringLiteral("LogFont")), QStringLiteral("Arial \"Narrow\" \\ Ёж"));
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("count")), -5);
    EXPECT_EQ(reg.ReadBinary(QStringLiteral("Heart")), QByteArray::fromHex("00ff10"));
    EXPECT_EQ(reg.GetDataSize(QStringLiteral("Heart")), 3);
    EXPECT_EQ(reg.GetDataSize(QStringLiteral("Nothing")), -1);
    EXPECT_EQ(reg.ReadString(QStringLiteral("Nothing")), QString());
}

TEST(Registry, wrongTypeAndMissingIntegerRaise)
{
    TempHome home;
    Registry reg;
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Qel\\Mirvel"), true));
    reg.WriteString(QStringLiteral("Version"), QStringLiteral("3600"));
    reg.WriteInteger(QStringLiteral("Number"), 7);
    reg.WriteBinaryData(QStringLiteral("Big"), QByteArray(10, 'x'));
    char buffer[4];
    EXPECT_THROW(reg.ReadInteger(QStringLiteral("Version")), RegistryError);
    EXPECT_THROW(reg.ReadInteger(QStringLiteral("Missing")), RegistryError);
    EXPECT_THROW(reg.ReadString(QStringLiteral("Number")), RegistryError);
    EXPECT_THROW(reg.ReadBinaryData(QStringLiteral("Version"), buffer, 4), RegistryError);
    EXPECT_THROW(reg.ReadBinaryData(QStringLiteral("Big"), buffer, 4), RegistryError);
    EXPECT_EQ(reg.ReadBinaryData(QStringLiteral("Missing"), buffer, 4), 0);
}

TEST(Registry, deleteKeyWithSubkeysIsSaved)
{
    TempHome home;
    Registry reg;
    reg.SetRootKey(Registry::LocalMachine);
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Uninstall\\Mirvel\\Sub"), true));
    reg.WriteString(QStringLiteral("DisplayName"), QStringLiteral("Zarnok"));
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Uninstall\\Other"), true));
    reg.CloseKey();
    EXPECT_TRUE(reg.DeleteKey(QStringLiteral("\\Software\\Uninstall\\Mirvel")));
    const QString file = home.configHome() + QStringLiteral("/Qel/machine.reg");
    const QByteArray text = readFile(file);
    EXPECT_FALSE(text.contains("Mirvel"));
    EXPECT_TRUE(text.contains("[HKEY_LOCAL_MACHINE\\Software\\Uninstall\\Other]"));
    Registry::ForgetLoadedHives();
    EXPECT_FALSE(reg.KeyExists(QStringLiteral("\\Software\\Uninstall\\Mirvel\\Sub")));
    EXPECT_TRUE(reg.KeyExists(QStringLiteral("\\Software\\Uninstall\\Other")));
}

TEST(Registry, unreadableHiveIsKeptAsideAndNeverOverwritten)
{
    TempHome home;
    const QString file = home.configHome() + QStringLiteral("/Qel/user.reg");
    const QByteArray broken = "not a hive at all\n\"x\"=1\n";
    writeFile(file, broken);
    QString told, keptAs;
    Registry::SetCorruptHiveNotifier([&](const QString &f, const QString &k) {
        told = f;
        keptAs = k;
    });
    Registry reg;
    EXPECT_FALSE(reg.OpenKey(QStringLiteral("\\Software\\Qel\\Mirvel"), false)); // first run
    EXPECT_EQ(told, file);
    EXPECT_NE(keptAs, file);
    EXPECT_EQ(readFile(keptAs), broken);
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Qel\\Mirvel"), true));
    reg.WriteInteger(QStringLiteral("ACount"), 3);
    reg.CloseKey();
    EXPECT_EQ(readFile(keptAs), broken);
    EXPECT_TRUE(readFile(file).contains("\"ACount\"=dword:00000003"));
}

TEST(Registry, interruptedSaveLeavesPreviousFileWhole)
{
    TempHome home;
    Registry reg;
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Qel\\Mirvel"), true));
    reg.WriteInteger(QStringLiteral("ACount"), 1);
    reg.CloseKey();
    const QString file = Registry::HiveFile(Registry::CurrentUser);
    const QByteArray before = readFile(file);
    ASSERT_TRUE(before.contains("dword:00000001"));

    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Qel\\Mirvel"), true));
    reg.WriteInteger(QStringLiteral("ACount"), 2);
    Registry::FailNextSaveForTest();
    reg.CloseKey();
    EXPECT_EQ(readFile(file), before);
    // The next orderly save goes through.
    EXPECT_TRUE(Registry::Save(Registry::CurrentUser));
    EXPECT_TRUE(readFile(file).contains("dword:00000002"));
}
