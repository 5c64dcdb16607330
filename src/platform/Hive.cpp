#include "Hive.h"

#include <QStringList>

namespace {

const QString kHeader = QStringLiteral("Windows Registry Editor Version 5.00");

QString lowerKey(const QString &path)
{
    return Hive::NormalizePath(path).toLower();
}

QString quote(const QString &s)
{
    QString out;
    out.reserve(s.size() + 2);
    out += QLatin1Char('"');
    for (QChar c : s) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

QString nameToken(const QString &name)
{
    return name.isEmpty() ? QStringLiteral("@") : quote(name);
}

// hex bytes wrapped as the registry editor does: lines of at most 80 characters ending in ",\".
QString hexList(const QString &prefix, const QByteArray &data)
{
    QString out = prefix;
    int lineLength = prefix.size();
    for (int i = 0; i < data.size(); ++i) {
        const QString byte = QStringLiteral("%1").arg(quint8(data[i]), 2, 16, QLatin1Char('0'));
        const bool last = i + 1 == data.size();
        if (lineLength + 3 > 77 && !last) {
            out += QStringLiteral("\\\n  ");
            lineLength = 2;
        }
        out += byte;
        lineLength += 2;
        if (!last) {
            out += QLatin1Char(',');
            ++lineLength;
        }
    }
    return out;
}

QByteArray utf16Bytes(const QString &s)
{
    QByteArray out;
    for (QChar c : s) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    out.append('\0');
    out.append('\0');
    return out;
}

// Reads a quoted string starting at pos (on the opening quote); pos ends after the closing one.
bool readQuoted(const QString &line, int &pos, QString &out)
{
    if (pos >= line.size() || line[pos] != QLatin1Char('"'))
        return false;
    ++pos;
    out.clear();
    while (pos < line.size()) {
        const QChar c = line[pos++];
        if (c == QLatin1Char('"'))
            return true;
        if (c == QLatin1Char('\\')) {
            if (pos >= line.size())
                return false;
            out += line[pos++];
        } else {
            out += c;
        }
    }
    return false;
}

bool parseHex(const QString &list, QByteArray &out)
{
    out.clear();
    const QString compact = QString(list).remove(QLatin1Char(' '));
    if (compact.isEmpty())
        return true;
    for (const QString &part : compact.split(QLatin1Char(','))) {
        bool ok = false;
        const uint v = part.toUInt(&ok, 16);
        if (!ok || part.size() > 2 || v > 0xFF)
            return false;
        out.append(char(v));
    }
    return true;
}

} // namespace

RegValue RegValue::String(const QString &name, const QString &text)
{
    RegValue v;
    v.name = name;
    v.type = REG_SZ;
    v.text = text;
    return v;
}

RegValue RegValue::Dword(const QString &name, std::uint32_t value)
{
    RegValue v;
    v.name = name;
    v.type = REG_DWORD;
    for (int i = 0; i < 4; ++i)
        v.data.append(char((value >> (8 * i)) & 0xFF));
    return v;
}

RegValue RegValue::Raw(const QString &name, std::uint32_t type, const QByteArray &data)
{
    RegValue v;
    v.name = name;
    v.type = type;
    v.data = data;
    return v;
}

QString RegValue::FromUtf16(const QByteArray &data)
{
    QString s;
    for (int i = 0; i + 1 < data.size(); i += 2) {
        const char16_t u = char16_t(quint8(data[i]) | (quint8(data[i + 1]) << 8));
        if (u == 0 && i + 2 >= data.size())
            break;
        s.append(QChar(u));
    }
    return s;
}

std::uint32_t RegValue::dword() const
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4 && i < data.size(); ++i)
        value |= std::uint32_t(quint8(data[i])) << (8 * i);
    return value;
}

Hive::Hive(QString rootName) : m_root(std::move(rootName))
{
    m_keys.insert(QString(), Key{});
}

QString Hive::NormalizePath(const QString &path)
{
    QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    return parts.join(QLatin1Char('\\'));
}

const Hive::Key *Hive::findKey(const QString &path) const
{
    const auto it = m_keys.constFind(lowerKey(path));
    return it == m_keys.constEnd() ? nullptr : &it.value();
}

Hive::Key *Hive::findKey(const QString &path)
{
    const auto it = m_keys.find(lowerKey(path));
    return it == m_keys.end() ? nullptr : &it.value();
}

Hive::Key &Hive::createKey(const QString &path)
{
    const QStringList parts = NormalizePath(path).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    QString sofar;
    Key *key = &m_keys[QString()];
    for (const QString &part : parts) {
        sofar = sofar.isEmpty() ? part : sofar + QLatin1Char('\\') + part;
        const QString lower = sofar.toLower();
        auto it = m_keys.find(lower);
        if (it == m_keys.end())
            it = m_keys.insert(lower, Key{sofar, {}});
        key = &it.value();
    }
    return *key;
}

bool Hive::deleteKey(const QString &path)
{
    const QString lower = lowerKey(path);
    if (lower.isEmpty() || !m_keys.contains(lower))
        return false;
    const QString prefix = lower + QLatin1Char('\\');
    for (auto it = m_keys.begin(); it != m_keys.end();) {
        if (it.key() == lower || it.key().startsWith(prefix))
            it = m_keys.erase(it);
        else
            ++it;
    }
    return true;
}

const RegValue *Hive::findValue(const Key &key, const QString &name)
{
    for (const RegValue &v : key.values)
        if (v.name.compare(name, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

void Hive::setValue(Key &key, const RegValue &value)
{
    for (RegValue &v : key.values) {
        if (v.name.compare(value.name, Qt::CaseInsensitive) == 0) {
            const QString keptName = v.name;
            v = value;
            v.name = keptName;
            return;
        }
    }
    key.values.append(value);
}

bool Hive::deleteValue(Key &key, const QString &name)
{
    for (int i = 0; i < key.values.size(); ++i) {
        if (key.values[i].name.compare(name, Qt::CaseInsensitive) == 0) {
            key.values.removeAt(i);
            return true;
        }
    }
    return false;
}

QString Hive::serialize() const
{
    QString out = kHeader + QStringLiteral("\n\n");
    for (const Key &key : m_keys) {
        if (key.path.isEmpty() && key.values.isEmpty())
            continue;
        out += QLatin1Char('[') + m_root;
        if (!key.path.isEmpty())
            out += QLatin1Char('\\') + key.path;
        out += QStringLiteral("]\n");
        for (const RegValue &v : key.values) {
            const QString lhs = nameToken(v.name) + QLatin1Char('=');
            const bool plainString =
                v.type == REG_SZ && !v.text.contains(QLatin1Char('\n')) &&
                !v.text.contains(QLatin1Char('\r')) && !v.text.contains(QChar(0));
            if (plainString)
                out += lhs + quote(v.text);
            else if (v.type == REG_SZ)
                out += hexList(lhs + QStringLiteral("hex(1):"), utf16Bytes(v.text));
            else if (v.type == REG_DWORD && v.data.size() == 4)
                out += lhs + QStringLiteral("dword:%1").arg(v.dword(), 8, 16, QLatin1Char('0'));
            else if (v.type == REG_BINARY)
                out += hexList(lhs + QStringLiteral("hex:"), v.data);
            else
                out += hexList(lhs + QStringLiteral("hex(%1):").arg(v.type, 0, 16), v.data);
            out += QLatin1Char('\n');
        }
        out += QLatin1Char('\n');
    }
    return out;
}

std::optional<Hive> Hive::Parse(const QString &text, const QString &rootName, QString *error)
{
    auto fail = [error](int line, const QString &what) -> std::optional<Hive> {
        if (error)
            *error = QStringLiteral("line %1: %2").arg(line).arg(what);
        return std::nullopt;
    };
    QString body = text;
    if (body.startsWith(QChar(0xFEFF)))
        body.remove(0, 1);
    const QStringList lines = body.split(QLatin1Char('\n'));
    Hive hive(rootName);
    Key *current = nullptr;
    bool headerSeen = false;
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!headerSeen) {
            if (line.trimmed().isEmpty())
                continue;
            if (line.trimmed() != kHeader)
                return fail(lineNo, QStringLiteral("not a registry file"));
            headerSeen = true;
            continue;
        }
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']')))
                return fail(lineNo, QStringLiteral("unclosed key name"));
            const QString full = line.mid(1, line.size() - 2);
            if (full.startsWith(QLatin1Char('-')))
                return fail(lineNo, QStringLiteral("key deletion is not stored in a hive"));
            const QString head = full.section(QLatin1Char('\\'), 0, 0);
            if (head.compare(rootName, Qt::CaseInsensitive) != 0)
                return fail(lineNo, QStringLiteral("key outside %1").arg(rootName));
            current = &hive.createKey(full.section(QLatin1Char('\\'), 1));
            continue;
        }
        if (!current)
            return fail(lineNo, QStringLiteral("value outside a key"));
        int pos = 0;
        QString name;
        if (line.startsWith(QLatin1Char('@'))) {
            pos = 1;
        } else if (!readQuoted(line, pos, name)) {
            return fail(lineNo, QStringLiteral("bad value name"));
        }
        if (pos >= line.size() || line[pos] != QLatin1Char('='))
            return fail(lineNo, QStringLiteral("'=' expected"));
        ++pos;
        const QString rhs = line.mid(pos);
        if (rhs.startsWith(QLatin1Char('"'))) {
            int p = 0;
            QString value;
            if (!readQuoted(rhs, p, value) || p != rhs.size())
                return fail(lineNo, QStringLiteral("bad string"));
            setValue(*current, RegValue::String(name, value));
        } else if (rhs.startsWith(QStringLiteral("dword:"))) {
            const QString digits = rhs.mid(6);
            bool ok = false;
            const uint v = digits.toUInt(&ok, 16);
            if (!ok || digits.size() != 8)
                return fail(lineNo, QStringLiteral("bad dword"));
            setValue(*current, RegValue::Dword(name, v));
        } else if (rhs.startsWith(QStringLiteral("hex"))) {
            std::uint32_t type = REG_BINARY;
            int colon = rhs.indexOf(QLatin1Char(':'));
            if (colon < 0)
                return fail(lineNo, QStringLiteral("bad hex value"));
            const QString tag = rhs.left(colon);
            if (tag != QStringLiteral("hex")) {
                if (!tag.startsWith(QStringLiteral("hex(")) || !tag.endsWith(QLatin1Char(')')))
                    return fail(lineNo, QStringLiteral("bad hex type"));
                bool ok = false;
                type = tag.mid(4, tag.size() - 5).toUInt(&ok, 16);
                if (!ok)
                    return fail(lineNo, QStringLiteral("bad hex type"));
            }
            QString list = rhs.mid(colon + 1);
            while (list.endsWith(QLatin1Char('\\')) && i + 1 < lines.size()) {
                list.chop(1);
                list += lines[++i].trimmed();
            }
            QByteArray data;
            if (!parseHex(list, data))
                return fail(lineNo, QStringLiteral("bad hex bytes"));
            if (type == REG_SZ)
                setValue(*current, RegValue::String(name, RegValue::FromUtf16(data)));
            else
                setValue(*current, RegValue::Raw(name, type, data));
        } else {
            return fail(lineNo, QStringLiteral("unknown value form"));
        }
    }
    if (!headerSeen && !text.trimmed().isEmpty())
        return fail(1, QStringLiteral("not a registry file"));
    return hive;
}

bool Hive::operator==(const Hive &other) const
{
    if (m_root != other.m_root || m_keys.size() != other.m_keys.size())
        return false;
    for (auto it = m_keys.cbegin(), jt = other.m_keys.cbegin(); it != m_keys.cend(); ++it, ++jt) {
        if (it.key() != jt.key() || it->path != jt->path || it->values != jt->values)
            return false;
    }
    return true;
}
