#include "Registry.h"

#include "core/Cp1251.h"
#include "core/Messages.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <unistd.h>

namespace {

struct Slot
{
    std::optional<Hive> hive;
    bool readOnly = false; // the file could not be moved aside; never overwrite it
};

std::map<Registry::Root, Slot> &hiveSlots()
{
    static std::map<Registry::Root, Slot> s;
    return s;
}

bool g_failNextSave = false;

std::function<void(const QString &, const QString &)> &notifier()
{
    static std::function<void(const QString &, const QString &)> n =
        [](const QString &file, const QString &keptAs) {
            Msg::Show({QStringLiteral("Zarnok"),
                       QStringLiteral("The settings file %1 could not be read. It was kept as "
                                      "%2, and the program starts with default settings.")
                           .arg(file, keptAs),
                       Msg::Icon::Warning, Msg::Buttons::Ok, Msg::Answer::Ok, false});
        };
    return n;
}

QString rootName(Registry::Root root)
{
    return root == Registry::CurrentUser ? QStringLiteral("HKEY_CURRENT_USER")
                                         : QStringLiteral("HKEY_LOCAL_MACHINE");
}

QString configHome()
{
    QString dir = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (dir.isEmpty() || !QDir::isAbsolutePath(dir))
        dir = QDir::homePath() + QStringLiteral("/.config");
    return dir;
}

QString keptAsideName(const QString &file)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = file + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = file + QStringLiteral(".unreadable-%1-%2").arg(stamp).arg(n);
    return name;
}

Slot &load(Registry::Root root)
{
    Slot &slot = hiveSlots()[root];
    if (slot.hive)
        return slot;
    const QString path = Registry::HiveFile(root);
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        slot.hive.emplace(rootName(root));
        return slot;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    QString error;
    std::optional<Hive> parsed = Hive::Parse(QString::fromUtf8(bytes), rootName(root), &error);
    if (parsed) {
        slot.hive = std::move(parsed);
        return slot;
    }
    const QString kept = keptAsideName(path);
    slot.hive.emplace(rootName(root));
    if (QFile::rename(path, kept)) {
        notifier()(path, kept);
    } else {
        slot.readOnly = true;
        notifier()(path, path);
    }
    return slot;
}

bool writeAll(int fd, const QByteArray &data)
{
    const char *p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

} // namespace

Registry::~Registry()
{
    CloseKey();
}

QString Registry::HiveFile(Root root)
{
    return configHome() + (root == CurrentUser ? QStringLiteral("/Qel/user.reg")
                                               : QStringLiteral("/Qel/machine.reg"));
}

bool Registry::Save(Root root)
{
    Slot &slot = load(root);
    if (slot.readOnly)
        return false;
    const QString path = HiveFile(root);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    const QByteArray data = slot.hive->serialize().toUtf8();
    const QByteArray tmp = QFile::encodeName(path + QStringLiteral(".tmp-%1").arg(::getpid()));
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok && g_failNextSave) {
        g_failNextSave = false;
        return false; // as if the process died before the rename
    }
    if (!ok || ::rename(tmp.constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(tmp.constData());
        return false;
    }
    return true;
}

void Registry::ForgetLoadedHives()
{
    hiveSlots().clear();
}

void Registry::SetCorruptHiveNotifier(
    std::function<void(const QString &, const QString &)> newNotifier)
{
    notifier() = std::move(newNotifier);
}

void Registry::FailNextSaveForTest()
{
    g_failNextSave = true;
}

Hive &Registry::hive()
{
    return *load(m_root).hive;
}

QString Registry::resolve(const QString &key) const
{
    if (key.startsWith(QLatin1Char('\\')) || !m_open)
        return Hive::NormalizePath(key);
    return Hive::NormalizePath(m_path + QLatin1Char('\\') + key);
}

void Registry::SetRootKey(Root root)
{
    if (root == m_root)
        return;
    CloseKey();
    m_root = root;
}

bool Registry::OpenKey(const QString &key, bool canCreate)
{
    const QString path = resolve(key);
    CloseKey();
    if (!hive().findKey(path)) {
        if (!canCreate)
            return false;
        hive().createKey(path);
        m_written = true;
    }
    m_open = true;
    m_path = path;
    return true;
}

void Registry::CloseKey()
{
    if (m_written) {
        if (!Save(m_root))
            std::fprintf(stderr, "Zarnok: could not write %s\n",
                         QFile::encodeName(HiveFile(m_root)).constData());
    }
    m_open = false;
    m_written = false;
    m_path.clear();
}

bool Registry::KeyExists(const QString &key)
{
    return hive().findKey(resolve(key)) != nullptr;
}

bool Registry::DeleteKey(const QString &key)
{
    const QString path = resolve(key);
    if (m_open && (m_path.compare(path, Qt::CaseInsensitive) == 0 ||
                   m_path.startsWith(path + QLatin1Char('\\'), Qt::CaseInsensitive))) {
        m_open = false;
        m_path.clear();
    }
    if (!hive().deleteKey(path))
        return false;
    Save(m_root);
    return true;
}

Hive::Key *Registry::currentKey()
{
    return hive().findKey(m_open ? m_path : QString());
}

const RegValue *Registry::value(const QString &name)
{
    const Hive::Key *key = currentKey();
    return key ? Hive::findValue(*key, name) : nullptr;
}

Hive::Key &Registry::writableKey()
{
    m_written = true;
    return hive().createKey(m_open ? m_path : QString());
}

bool Registry::ValueExists(const QString &name)
{
    return value(name) != nullptr;
}

int Registry::GetDataSize(const QString &name)
{
    const RegValue *v = value(name);
    if (!v)
        return -1;
    if (v->type == REG_SZ)
        return static_cast<int>(Cp1251::Encode(v->text).size()) + 1;
    return static_cast<int>(v->data.size());
}

QString Registry::ReadString(const QString &name)
{
    const RegValue *v = value(name);
    if (!v)
        return QString();
    if (v->type == REG_SZ)
        return v->text;
    if (v->type == REG_EXPAND_SZ)
        return RegValue::FromUtf16(v->data);
    throw RegistryError("Invalid data type for '" + name.toStdString() + "'");
}

int Registry::ReadInteger(const QString &name)
{
    const RegValue *v = value(name);
    if (!v)
        throw RegistryError("Failed to get data for '" + name.toStdString() + "'");
    if (v->type != REG_DWORD || v->data.size() != 4)
        throw RegistryError("Invalid data type for '" + name.toStdString() + "'");
    return static_cast<int>(v->dword());
}

int Registry::ReadBinaryData(const QString &name, void *buffer, int bufferSize)
{
    const RegValue *v = value(name);
    if (!v)
        return 0;
    const bool binaryLike = v->type == REG_BINARY ||
                            (v->type != REG_SZ && v->type != REG_EXPAND_SZ &&
                             v->type != REG_DWORD);
    if (!binaryLike || v->data.size() > bufferSize)
        throw RegistryError("Invalid data type for '" + name.toStdString() + "'");
    if (!v->data.isEmpty())
        std::memcpy(buffer, v->data.constData(), static_cast<size_t>(v->data.size()));
    return static_cast<int>(v->data.size());
}

QByteArray Registry::ReadBinary(const QString &name)
{
    const int size = GetDataSize(name);
    if (size <= 0)
        return QByteArray();
    QByteArray out(size, '\0');
    out.resize(ReadBinaryData(name, out.data(), size));
    return out;
}

void Registry::WriteString(const QString &name, const QString &value)
{
    Hive::setValue(writableKey(), RegValue::String(name, value));
}

void Registry::WriteInteger(const QString &name, int value)
{
    Hive::setValue(writableKey(), RegValue::Dword(name, static_cast<std::uint32_t>(value)));
}

void Registry::WriteBinaryData(const QString &name, const QByteArray &data)
{
    Hive::setValue(writableKey(), RegValue::Raw(name, REG_BINARY, data));
}
