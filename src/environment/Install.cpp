#include "Install.h"

#include "core/Integrity.h"
#include "environment/ProgRim.h"
#include "platform/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace ProgRim {

namespace {

namespace fs = std::filesystem;

struct InstallFailed
{
};

std::function<bool(const QString &)> g_scriptStarter;

fs::path nativePath(const QString &path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

QString clean(const QString &path)
{
    return QDir::cleanPath(path);
}

QString localName()
{
    return IsRussianLocale ? RusName : EngName;
}

QString localDescription()
{
    return IsRussianLocale ? RusDescription : EngDescription;
}

QString removalName(bool russian)
{
    return russian ? QStringLiteral("Удаление программы") : QStringLiteral("Uninstall the program");
}

// A desktop-entry string value: backslash, line breaks and tabs escaped.
QString escapeValue(const QString &value)
{
    QString out;
    for (QChar c : value) {
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default: out += c;
        }
    }
    return out;
}

QString iconFile(int index)
{
    return InstallDir + (index == 1 ? QStringLiteral("uninst.svg") : QStringLiteral("mirvel.svg"));
}

// Removes a file only when it is a regular file or link of this user's.
void removeOwnFile(const QString &path)
{
    struct stat st;
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &st) == 0 && st.st_uid == ::getuid() &&
        (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
        ::unlink(native.constData());
}

// The installed icons come from the program's own resources.
void writeIcons()
{
    const QString sources[] = {QStringLiteral(":/icons/mirvel.svg"),
                               QStringLiteral(":/icons/uninst.svg")};
    for (int i = 0; i < 2; ++i) {
        QFile in(sources[i]);
        if (!in.open(QIODevice::ReadOnly))
            continue;
        QSaveFile out(iconFile(i));
        if (out.open(QIODevice::WriteOnly)) {
            out.write(in.readAll());
            out.commit();
        }
    }
}

} // namespace

QString ShellQuote(const QString &text)
{
    QString out = QStringLiteral("'");
    for (QChar c : text) {
        if (c == QLatin1Char('\''))
            out += QStringLiteral("'\\''");
        else
            out += c;
    }
    return out + QLatin1Char('\'');
}

QString DesktopExec(const QString &target, const QString &arguments)
{
    // Quoting rules of the Exec key: inside double quotes, ", `, $ and \ take a backslash;
    // % is doubled. The result is then escaped once more as a string value.
    auto quoteArg = [](const QString &arg) {
        QString out = QStringLiteral("\"");
        for (QChar c : arg) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                c == QLatin1Char('\\'))
                out += QLatin1Char('\\');
            if (c == QLatin1Char('%'))
                out += QLatin1Char('%');
            out += c;
        }
        return out + QLatin1Char('"');
    };
    QString exec = quoteArg(target);
    if (!arguments.isEmpty())
        exec += QLatin1Char(' ') + arguments;
    return escapeValue(exec);
}

bool CreateShortcut(const QString &target, const QString &linkFile, const QString &arguments,
                    const QString &description, int iconIndex)
{
    const QFileInfo info(linkFile);
    const QString name = info.completeBaseName();
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.0\n");
    text += QStringLiteral("Name=") + escapeValue(name) + QLatin1Char('\n');
    text += QStringLiteral("Comment=") + escapeValue(description) + QLatin1Char('\n');
    text += QStringLiteral("Exec=") + DesktopExec(target, arguments) + QLatin1Char('\n');
    text += QStringLiteral("Path=") + escapeValue(QFileInfo(target).absolutePath()) +
            QLatin1Char('\n');
    text += QStringLiteral("Icon=") + escapeValue(iconFile(iconIndex)) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\nCategories=Education;Languages;\n");
    QSaveFile out(linkFile);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(text.toUtf8());
    if (!out.commit())
        return false;
    // A launcher on the desktop is started only when it may be run.
    QFile::setPermissions(linkFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                        QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                        QFileDevice::ExeOther);
    return true;
}

bool ShellCopyFile(const QString &source, const QString &destination)
{
    std::error_code error;
    const fs::path to = nativePath(destination);
    fs::create_directories(to.parent_path(), error);
    if (error)
        return false;
    if (!fs::copy_file(nativePath(source), to, fs::copy_options::overwrite_existing, error))
        return false;
    fs::permissions(to, fs::perms::owner_all, fs::perm_options::add, error);
    return !error;
}

bool ShellDeleteFolder(const QString &folder)
{
    const QString path = clean(StripBackslash(folder));
    if (path.isEmpty() || path == QStringLiteral("/") || path == clean(QDir::homePath()))
        return false;
    const QString base = QFileInfo(path).fileName();
    if (base != ShortName && base != RusName && base != EngName)
        return false;
    const QString parent = clean(QFileInfo(path).path());
    const QStringList ours = {clean(StripBackslash(ProgramFilesDir)),
                              clean(StripBackslash(CommonProgramsDir)),
                              clean(StripBackslash(ProgramsDir))};
    if (ProgramFilesDir.isEmpty() || !ours.contains(parent))
        return false;
    struct stat st;
    // A link is never followed: the folder it leads to is not ours to delete.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    std::error_code error;
    fs::remove_all(nativePath(path), error);
    return !error;
}

QString RemovalScript(const QString &installDir, qint64 waitForPid)
{
    const QString folder = StripBackslash(installDir);
    QString script = QStringLiteral("#!/bin/sh\ncd / || exit 1\n");
    // The ending program's file is busy until it has exited.
    script += QStringLiteral("while kill -0 %1 2>/dev/null; do sleep 0.2; done\n").arg(waitForPid);
    const QFileInfoList files =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &f : files)
        script += QStringLiteral("rm -f -- ") + ShellQuote(folder + QLatin1Char('/') + f.fileName()) +
                  QLatin1Char('\n');
    script += QStringLiteral("rmdir -- ") + ShellQuote(folder) + QLatin1Char('\n');
    return script;
}

bool InstallProgram(const QString &runningFile)
{
    const QString running =
        runningFile.isEmpty() ? QCoreApplication::applicationFilePath() : runningFile;
    const QString installed = InstallDir + ShortName;
    if (running == installed ||
        (QFileInfo::exists(installed) &&
         QFileInfo(running).canonicalFilePath() == QFileInfo(installed).canonicalFilePath()))
        return false;
    const QString name = localName();
    const QString description = localDescription();
    removeOwnFile(TempDir + BatchFileName);
    removeOwnFile(DesktopDir + name + QStringLiteral(".desktop"));
    bool ok = true;
    try {
        if (!InstallDirKnown)
            throw InstallFailed{};
        Registry &reg = *SharedRegistry;
        reg.SetRootKey(Registry::LocalMachine);
        reg.OpenKey(UninstallKey + ShortName, true);
        reg.WriteString(QStringLiteral("DisplayName"), name);
        // Quoted, so a path with a blank cannot be read as another program plus arguments.
        reg.WriteString(QStringLiteral("UninstallString"),
                        QLatin1Char('"') + installed + QStringLiteral("\" ") + UninstallArg);
        ShellDeleteFolder(EngUserMenuDir);
        ShellDeleteFolder(RusUserMenuDir);
        ShellDeleteFolder(MenuDir);
        ShellDeleteFolder(InstallDir);
        QDir().mkpath(StripBackslash(MenuDir)); // a fresh home may have no menu folder yet
        if (!ShellCopyFile(running, installed))
            throw InstallFailed{};
        writeIcons();
        CreateShortcut(installed, MenuDir + name + QStringLiteral(".desktop"), QString(),
                       description, 0);
        CreateShortcut(installed, CommonDesktopDir + name + QStringLiteral(".desktop"), QString(),
                       description, 0);
        CreateShortcut(installed, MenuDir + removalName(IsRussianLocale) + QStringLiteral(".desktop"),
                       UninstallArg, description, 1);
        if (!reg.CloseKey())
            throw InstallFailed{};
        reg.SetRootKey(Registry::CurrentUser);
        LangInform(QStringLiteral("The ") + EngName + QLatin1Char(' ') + TaskCountText +
                       QStringLiteral(" is now installed.\r\n\r\nA shortcut to the program is "
                                      "created on your Desktop.\r\nYou may move or remove it "
                                      "with no harm."),
                   QStringLiteral("На Ваш компьютер установлена программа \"") + RusName +
                       QLatin1Char(' ') + TaskCountText +
                       QStringLiteral("\".\r\n\r\nНа \"Рабочий стол\" помещён ярлык программы, "
                                      "который Вы\r\nможете без вреда удалить или переместить."));
    } catch (...) {
        ok = false;
    }
    if (!ok) {
        SharedRegistry->CloseKey();
        SharedRegistry->SetRootKey(Registry::CurrentUser);
        LangMessage(QStringLiteral("You have no right to install applications!"),
                    QStringLiteral("У Вас нет права устанавливать программы!"));
    }
    return true;
}

void UninstallProgram()
{
    bool ok = true;
    try {
        if (!InstallDirKnown)
            throw InstallFailed{};
        Registry &reg = *SharedRegistry;
        reg.SetRootKey(Registry::LocalMachine);
        if (reg.OpenKey(UninstallKey, false)) {
            reg.DeleteKey(ShortName);
            reg.CloseKey();
        }
        reg.SetRootKey(Registry::CurrentUser);
        if (reg.OpenKey(QStringLiteral("\\Software\\Qel"), false)) {
            reg.DeleteKey(ShortName);
            reg.CloseKey();
        }
        for (const QString &dir : {CommonDesktopDir, DesktopDir})
            for (const QString &name : {EngName, RusName})
                removeOwnFile(dir + name + QStringLiteral(".desktop"));
        ShellDeleteFolder(EngUserMenuDir);
        ShellDeleteFolder(RusUserMenuDir);
        ShellDeleteFolder(MenuDir);
        ShellDeleteFolder(OtherMenuDir);
        const QString folder = StripBackslash(InstallDir);
        struct stat st;
        if (::lstat(QFile::encodeName(folder).constData(), &st) != 0)
            return; // nothing left to remove, and nothing to say
        if (!S_ISDIR(st.st_mode))
            throw InstallFailed{}; // a link or a file in the folder's place is not ours
        const QString scriptPath = TempDir + BatchFileName;
        removeOwnFile(scriptPath);
        const QByteArray script = RemovalScript(InstallDir, ::getpid()).toUtf8();
        const int fd = ::open(QFile::encodeName(scriptPath).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
        if (fd < 0)
            throw InstallFailed{};
        const bool written = ::write(fd, script.constData(), size_t(script.size())) ==
                             ssize_t(script.size());
        ::close(fd);
        if (!written)
            throw InstallFailed{};
        LangInform(QStringLiteral("The program is now removed from your system.\r\n\r\nIf you "
                                  "created any shortcuts for launching the program,\r\nyou may "
                                  "need to remove them manually."),
                   QStringLiteral("Программа удалена из системы.\r\n\r\nЕсли Вы сами создавали "
                                  "ярлыки для запуска программы,\r\nих придётся удалить вручную."));
        if (g_scriptStarter) {
            if (!g_scriptStarter(scriptPath))
                throw InstallFailed{};
            return;
        }
        QProcess process;
        const bool haveSetsid = QFileInfo::exists(QStringLiteral("/usr/bin/setsid"));
        process.setProgram(haveSetsid ? QStringLiteral("/usr/bin/setsid") : QStringLiteral("/bin/sh"));
        process.setArguments(haveSetsid ? QStringList{QStringLiteral("/bin/sh"), scriptPath}
                                        : QStringList{scriptPath});
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.setWorkingDirectory(QStringLiteral("/"));
        if (!process.startDetached())
            throw InstallFailed{};
    } catch (...) {
        ok = false;
    }
    if (!ok) {
        SharedRegistry->CloseKey();
        SharedRegistry->SetRootKey(Registry::CurrentUser);
        LangMessage(QStringLiteral("You have no right to uninstall applications!"),
                    QStringLiteral("У Вас нет права удалять программы!"));
    }
}

void SetScriptStarterForTest(std::function<bool(const QString &)> starter)
{
    g_scriptStarter = std::move(starter);
}

} // namespace ProgRim
