#include "BankSource.h"

#include "banks/BankCodec.h"
#include "core/Cp1251.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <array>

namespace BankSource {

namespace {

void fault(QStringList &faults, const Entry &e, const QString &what)
{
    faults << e.where() + QStringLiteral(": ") + what;
}

QString fieldName(int index)
{
    switch (index) {
    case 0:
        return QStringLiteral("task");
    case 1:
        return QStringLiteral("right answer");
    default:
        return QStringLiteral("wrong answer %1").arg(index - 1);
    }
}

void readFile(const QString &path, QList<Entry> &entries, QStringList &faults)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        faults << path + QStringLiteral(":0: cannot be read");
        return;
    }
    const QByteArray bytes = file.readAll();
    const QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() != bytes)
        faults << path + QStringLiteral(":0: not valid UTF-8");
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        entries.append(Entry{path, i + 1, line.split(QLatin1Char('\t'))});
    }
}

// Letters compare without case, ё as е.
QString sortKey(const QString &task)
{
    QString key = task.toLower();
    key.replace(QChar(0x0451), QChar(0x0435));
    return key;
}

} // namespace

QList<Entry> Read(const QStringList &paths, QStringList &faults)
{
    QList<Entry> entries;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (info.isDir()) {
            const QStringList names =
                QDir(path).entryList({QStringLiteral("*.tsv")}, QDir::Files, QDir::Name);
            for (const QString &name : names)
                readFile(QDir(path).filePath(name), entries, faults);
        } else if (info.isFile()) {
            readFile(path, entries, faults);
        } else {
            faults << path + QStringLiteral(":0: no such file or folder");
        }
    }
    return entries;
}

void Check(const QList<Entry> &entries, QStringList &faults)
{
    QHash<QString, QString> tasks;
    for (const Entry &e : entries) {
        const int n = static_cast<int>(e.fields.size());
        if (n < 3 || n > 6)
            fault(faults, e, QStringLiteral("%1 fields; an entry has 3 to 6 (task, right answer, "
                                            "1 to 4 wrong answers)").arg(n));
        for (int i = 0; i < n; ++i) {
            const QString &f = e.fields[i];
            const QString name = fieldName(i);
            if (f.isEmpty()) {
                fault(faults, e, name + QStringLiteral(" is empty"));
                continue;
            }
            bool encodable = true;
            for (QChar c : f) {
                if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
                    fault(faults, e, name + QStringLiteral(" holds a control character (0x%1)")
                                                .arg(c.unicode(), 2, 16, QLatin1Char('0')));
                    encodable = false;
                    break;
                }
                if (Cp1251::FromUnicode(c) < 0) {
                    fault(faults, e, name + QStringLiteral(" holds \"%1\" (U+%2), which "
                                                           "Windows-1251 cannot hold")
                                                .arg(c)
                                                .arg(c.unicode(), 4, 16, QLatin1Char('0')));
                    encodable = false;
                    break;
                }
            }
            const int limit = i == 0 ? kTaskLimit : kAnswerLimit;
            if (encodable && f.size() > limit)
                fault(faults, e, name + QStringLiteral(" is %1 characters long; at most %2")
                                            .arg(f.size())
                                            .arg(limit));
            if (!f[0].isUpper())
                fault(faults, e, name + QStringLiteral(" does not begin with a capital letter"));
            if (f != f.trimmed())
                fault(faults, e, name + QStringLiteral(" has blanks at its start or end"));
        }
        for (int i = 1; i < n; ++i)
            for (int j = 1; j < i; ++j)
                if (e.fields[i].compare(e.fields[j], Qt::CaseInsensitive) == 0)
                    fault(faults, e, fieldName(i) + QStringLiteral(" repeats ") + fieldName(j));
        if (n > 0 && !e.fields[0].isEmpty()) {
            const QString key = e.fields[0].toLower();
            const auto it = tasks.constFind(key);
            if (it != tasks.constEnd())
                fault(faults, e, QStringLiteral("task already stands at ") + it.value());
            else
                tasks.insert(key, e.where());
        }
    }
}

std::vector<std::uint16_t> ListingOrder(const QList<Entry> &entries)
{
    std::vector<QString> keys;
    keys.reserve(entries.size());
    for (const Entry &e : entries)
        keys.push_back(sortKey(e.fields.value(0)));
    std::vector<std::uint16_t> order(entries.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<std::uint16_t>(i + 1);
    std::stable_sort(order.begin(), order.end(), [&](std::uint16_t a, std::uint16_t b) {
        return keys[a - 1] < keys[b - 1];
    });
    return order;
}

bool ChooseMasks(const QList<QList<Entry>> &banks, Masks &masks, QStringList &faults)
{
    // allowed[p][m]: mask m keeps every stored byte at parity p (0 odd, 1 even) legal so far.
    std::array<std::array<bool, 256>, 2> allowed;
    for (auto &a : allowed)
        a.fill(true);
    for (const QList<Entry> &bank : banks) {
        for (const Entry &e : bank) {
            for (const QString &f : e.fields) {
                const QByteArray plain = Cp1251::Encode(f);
                for (int pos = 0; pos < plain.size(); ++pos) {
                    unsigned char c = static_cast<unsigned char>(plain[pos]);
                    if (pos == 0)
                        c = static_cast<unsigned char>(c + 32);
                    // The back half of a field goes to odd stored positions, the front half
                    // to even ones.
                    const int parity = pos >= plain.size() / 2 ? 0 : 1;
                    for (unsigned char bad : {0x00, 0x80, 0x81})
                        allowed[parity][c ^ bad] = false;
                }
            }
            for (int p = 0; p < 2; ++p) {
                if (std::none_of(allowed[p].begin() + 1, allowed[p].end(),
                                 [](bool b) { return b; })) {
                    fault(faults, e, QStringLiteral("no mask keeps the stored bytes free of "
                                                    "0x00, 0x80 and 0x81 once this entry is in"));
                    return false;
                }
            }
        }
    }
    // A fixed walk over the byte values, so the masks only change when the content forces it.
    auto pick = [](const std::array<bool, 256> &ok, int avoid) {
        for (int i = 0; i < 256; ++i) {
            const int m = (i * 167 + 91) & 0xFF;
            if (m != 0 && m != avoid && ok[m])
                return m;
        }
        for (int m = 1; m < 256; ++m)
            if (ok[m])
                return m;
        return 0;
    };
    masks.odd = static_cast<unsigned char>(pick(allowed[0], -1));
    masks.even = static_cast<unsigned char>(pick(allowed[1], masks.odd));
    return true;
}

int StoredLength(const Entry &entry)
{
    int length = static_cast<int>(entry.fields.size()) - 1; // field separators
    for (const QString &f : entry.fields)
        length += static_cast<int>(Cp1251::Encode(f).size());
    return length;
}

QByteArray EncodeBlock(const QList<Entry> &entries, const Masks &masks)
{
    QByteArray block;
    block.append(BankCodec::EntrySeparator);
    for (const Entry &e : entries) {
        for (int i = 0; i < e.fields.size(); ++i) {
            if (i > 0)
                block.append(BankCodec::FieldSeparator);
            block.append(BankCodec::Scramble(Cp1251::Encode(e.fields[i]), masks.odd, masks.even));
        }
        block.append(BankCodec::EntrySeparator);
    }
    block.append('\0');
    return block;
}

} // namespace BankSource

namespace BankSource {

namespace {

bool isRussian(const QString &text)
{
    for (QChar c : text)
        if (c.script() == QChar::Script_Cyrillic)
            return true;
    return false;
}

QString comparable(const QString &text)
{
    QString out;
    for (QChar c : text.toLower()) {
        if (c == QChar(0x0451))
            c = QChar(0x0435); // ё as е
        if (c.isLetterOrNumber())
            out += c;
        else if (!out.isEmpty() && !out.endsWith(QLatin1Char(' ')))
            out += QLatin1Char(' ');
    }
    return out.trimmed();
}

// Word-level edit distance: words inserted, removed or replaced.
int wordDistance(const QStringList &a, const QStringList &b)
{
    std::vector<int> row(size_t(b.size()) + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        row[size_t(j)] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int above = row[size_t(j)];
            row[size_t(j)] = std::min({above + 1, row[size_t(j - 1)] + 1,
                                       diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[size_t(b.size())];
}

} // namespace

void Warn(const QList<Entry> &entries, QStringList &warnings)
{
    const QStringList names = {QStringLiteral("task"), QStringLiteral("right answer")};
    for (const Entry &e : entries) {
        auto fieldName = [&](qsizetype i) {
            return i < 2 ? names[i] : QStringLiteral("wrong answer %1").arg(i - 1);
        };
        for (qsizetype i = 0; i < e.fields.size(); ++i) {
            const QString &f = e.fields[i];
            if (!isRussian(f))
                continue;
            if (f.contains(QLatin1Char('"')))
                warnings << e.where() + QStringLiteral(": warning: %1 has a straight double "
                                                       "quote; Russian text uses « »")
                                            .arg(fieldName(i));
            if (f.contains(QStringLiteral(" - ")))
                warnings << e.where() + QStringLiteral(": warning: %1 has \" - \"; Russian "
                                                       "text uses \" — \"")
                                            .arg(fieldName(i));
        }
        if (e.fields.size() < 3)
            continue;
        const QString key = comparable(e.fields[1]);
        QList<QStringList> wrongWords;
        for (qsizetype i = 2; i < e.fields.size(); ++i) {
            const QString wrong = comparable(e.fields[i]);
            // An equal text up to case is a fault already.
            if (wrong == key && e.fields[i].compare(e.fields[1], Qt::CaseInsensitive) != 0)
                warnings << e.where() + QStringLiteral(": warning: %1 equals the right answer "
                                                       "up to case and punctuation")
                                            .arg(fieldName(i));
            wrongWords << wrong.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        }
        if (wrongWords.size() < 2)
            continue;
        const QStringList keyWords = key.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool oneAway = true;
        for (const QStringList &w : wrongWords)
            oneAway = oneAway && wordDistance(keyWords, w) == 1;
        bool apart = true;
        for (qsizetype i = 0; i < wrongWords.size() && apart; ++i)
            for (qsizetype j = i + 1; j < wrongWords.size() && apart; ++j)
                apart = wordDistance(wrongWords[i], wrongWords[j]) > 1;
        if (oneAway && apart)
            warnings << e.where() + QStringLiteral(": warning: every wrong answer is one word "
                                                   "away from the right one and further from "
                                                   "each other: the key stands in the middle");
    }
}

} // namespace BankSource
