#include "environment/ProgRim.h"
#include "platform/Registry.h"
#include "startup/MVini.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

TEST(ProgRim, russianLocaleIsRuRuOnly)
{
    struct Case
    {
        const char *locale;
        bool russian;
    };
    const Case cases[] = {{"ru_RU.UTF-8", true}, {"ru_RU", true},       {"ru_RU.KOI8-R", true},
                          {"ru_RU@euro", true},   {"ru_UA.UTF-8", false}, {"C", false},
                          {"", false},           {"en_US.UTF-8", false}, {"ru_RUS", false}};
    for (const Case &c : cases)
        EXPECT_EQ(ProgRim::IsRussianLocaleName(QString::fromLatin1(c.locale)), c.russian)
            << c.locale;
}

TEST(ProgRim, localeComesFromLcAllThenLcMessagesThenLang)
{
    qputenv("LANG", "ru_RU.UTF-8");
    qputenv("LC_MESSAGES", "");
    qputenv("LC_ALL", "");
    EXPECT_EQ(ProgRim::UserLocaleName(), QStringLiteral("ru_RU.UTF-8"));
    qputenv("LC_MESSAGES", "C");
    EXPECT_EQ(ProgRim::UserLocaleName(), QStringLiteral("C"));
    qputenv("LC_ALL", "ru_UA.UTF-8");
    EXPECT_EQ(ProgRim::UserLocaleName(), QStringLiteral("ru_UA.UTF-8"));
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    qunsetenv("LANG");
}

TEST(ProgRim, commandArgument)
{
    ProgRim::Initialize({QStringLiteral("UnInst")});
    EXPECT_EQ(ProgRim::CommandArg, QStringLiteral("uninst"));
    EXPECT_TRUE(ProgRim::UninstallRequested);
    ProgRim::Initialize({QStringLiteral("uninstall"), QStringLiteral("uninst")});
    EXPECT_FALSE(ProgRim::UninstallRequested); // only the first argument counts
    ProgRim::Initialize({QStringLiteral("ДА")});
    EXPECT_EQ(ProgRim::CommandArg, QStringLiteral("ДА")); // Latin letters only
    ProgRim::Initialize({});
    EXPECT_TRUE(ProgRim::CommandArg.isEmpty());
    EXPECT_FALSE(ProgRim::ArgumentGiven);
}

TEST(ProgRim, backslashHelpersUseSlash)
{
    QString path = QStringLiteral("/a/b");
    ProgRim::AddBackslash(path);
    EXPECT_EQ(path, QStringLiteral("/a/b/"));
    ProgRim::AddBackslash(path);
    EXPECT_EQ(path, QStringLiteral("/a/b/"));
    QString empty;
    ProgRim::AddBackslash(empty);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(ProgRim::StripBackslash(QStringLiteral("/a/b/")), QStringLiteral("/a/b"));
    EXPECT_EQ(ProgRim::StripBackslash(QStringLiteral("/a/b")), QStringLiteral("/a/b"));
    EXPECT_EQ(ProgRim::StripBackslash(QString()), QString());
}

class Locations : public testing::Test
{
protected:
    void SetUp() override
    {
        ProgRim::ShortName = QStringLiteral("Mirvel");
        ProgRim::RusName = QStringLiteral("Zarnok");
        ProgRim::EngName = QStringLiteral("Zarnok");
    }
    TempHome home;
};

TEST_F(Locations, folderMappingFollowsXdg)
{
    QDir().mkpath(home.configHome());
    QFile dirs(home.configHome() + QStringLiteral("/user-dirs.dirs"));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("# comment\nXDG_DESKTOP_DIR=\"$HOME/Рабочий стол\"\n");
    dirs.close();
    ProgRim::Initialize({});
    ASSERT_TRUE(ProgRim::ResolveLocations(QStringLiteral("/downloads/Mirvel")));
    const QString data = home.dataHome() + QLatin1Char('/');
    const QString userHome = home.path() + QStringLiteral("/home");
    EXPECT_EQ(ProgRim::ProgramFilesDir, data);
    EXPECT_EQ(ProgRim::InstallDir, data + QStringLiteral("Mirvel/"));
    EXPECT_EQ(ProgRim::SystemDir, data + QStringLiteral("Qel/"));
    EXPECT_EQ(ProgRim::CommonProgramsDir, data + QStringLiteral("applications/"));
    EXPECT_EQ(ProgRim::ProgramsDir, ProgRim::CommonProgramsDir);
    EXPECT_EQ(ProgRim::MenuDir, data + QStringLiteral("applications/Zarnok/"));
    EXPECT_EQ(ProgRim::CommonDesktopDir, userHome + QStringLiteral("/Рабочий стол/"));
    EXPECT_EQ(ProgRim::TempDir, home.path() + QStringLiteral("/tmp/"));
    EXPECT_EQ(ProgRim::SettingsKey, QStringLiteral("\\Software\\Qel\\Mirvel\\"));
    EXPECT_EQ(ProgRim::UninstallKey,
              QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"));
    EXPECT_TRUE(ProgRim::InstallDirKnown);
    EXPECT_TRUE(ProgRim::NeedsInstall);
}

TEST_F(Locations, defaultsWithoutXdgVariables)
{
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("TMPDIR");
    ProgRim::Initialize({});
    ASSERT_TRUE(ProgRim::ResolveLocations(QStringLiteral("/x/Mirvel")));
    const QString userHome = home.path() + QStringLiteral("/home");
    EXPECT_EQ(ProgRim::InstallDir, userHome + QStringLiteral("/.local/share/Mirvel/"));
    EXPECT_EQ(ProgRim::CommonDesktopDir, userHome + QStringLiteral("/Desktop/"));
    EXPECT_EQ(ProgRim::TempDir, QStringLiteral("/tmp/"));
}

TEST_F(Locations, installationOfferedOnlyWithoutArgumentAndOutsideInstallDir)
{
    const QString installed = home.dataHome() + QStringLiteral("/Mirvel/Mirvel");
    struct Case
    {
        QStringList args;
        QString program;
        bool needsInstall;
    };
    const QList<Case> cases = {
        {{}, QStringLiteral("/downloads/Mirvel"), true},
        {{}, installed, false},
        {{}, home.dataHome() + QStringLiteral("/MIRVEL/mirvel"), false},
        {{QStringLiteral("anything")}, QStringLiteral("/downloads/Mirvel"), false},
        {{QString()}, QStringLiteral("/downloads/Mirvel"), false},
    };
    for (const Case &c : cases) {
        ProgRim::Initialize(c.args);
        ASSERT_TRUE(ProgRim::ResolveLocations(c.program));
        EXPECT_EQ(ProgRim::NeedsInstall, c.needsInstall) << c.program.toStdString();
    }
}

TEST_F(Locations, settingsKeyOpensUnderCurrentUser)
{
    ProgRim::Initialize({});
    ASSERT_TRUE(ProgRim::ResolveLocations(QStringLiteral("/x/Mirvel")));
    ASSERT_TRUE(ProgRim::OpenSettingsKey());
    ProgRim::SharedRegistry->WriteInteger(QStringLiteral("Version"), 3600);
    ProgRim::SharedRegistry->CloseKey();
    QFile hive(home.configHome() + QStringLiteral("/Qel/user.reg"));
    ASSERT_TRUE(hive.open(QIODevice::ReadOnly));
    EXPECT_TRUE(hive.readAll().contains("[HKEY_CURRENT_USER\\Software\\Qel\\Mirvel]\n\"Version\"=dword:00000e10"));
}

TEST_F(Locations, messagesFollowTheLocale)
{
    ScriptedMessages messages;
    ProgRim::IsRussianLocale = true;
    ProgRim::LangMessage(QStringLiteral("english"), QStringLiteral("русский"));
    ProgRim::IsRussianLocale = false;
    ProgRim::LangInform(QStringLiteral("english"), QStringLiteral("русский"));
    ASSERT_EQ(messages.requests.size(), 2);
    EXPECT_EQ(messages.requests[0].text, QStringLiteral("русский"));
    EXPECT_EQ(messages.requests[0].icon, Msg::Icon::Error);
    EXPECT_TRUE(messages.requests[0].russianButtons);
    EXPECT_EQ(messages.requests[1].text, QStringLiteral("english"));
    EXPECT_EQ(messages.requests[1].icon, Msg::Icon::Information);
}

TEST_F(Locations, prepareStartCreatesEmptyPickers)
{
    ProgRim::Initialize({QStringLiteral("x")});
    ASSERT_TRUE(PrepareStart());
    EXPECT_EQ(ProgRim::TaskCountText, QStringLiteral("3600"));
    EXPECT_EQ(ProgRim::RusDescription, QStringLiteral("Тренажёр-экзаменатор переводчика"));
}
