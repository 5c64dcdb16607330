// bankc: checks the phrase bank sources and writes the C++ source of the stored banks.
//
//   bankc --check PATH...        check .tsv files or folders of them, any size
//   bankc --arsenal DIR --arsenal-r DIR --output FILE
//         [--block1 N] [--arsenal-count N] [--arsenal-r-count N]
//
// Every fault is reported as "file:line: what is wrong"; any fault gives exit status 1.
// --check also reports weak entries as "file:line: warning: what", which do not fail it.
#include "banks/BankSource.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSaveFile>

#include <cstdio>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: bankc --check PATH...\n"
                         "       bankc --arsenal DIR --arsenal-r DIR --output FILE [--block1 N]"
                         " [--arsenal-count N] [--arsenal-r-count N]\n");
    return 2;
}

int report(const QStringList &faults)
{
    for (const QString &f : faults)
        std::fprintf(stderr, "%s\n", f.toUtf8().constData());
    if (!faults.isEmpty())
        std::fprintf(stderr, "bankc: %lld fault(s)\n", static_cast<long long>(faults.size()));
    return faults.isEmpty() ? 0 : 1;
}

// The block as a string literal; the literal's own terminating zero ends the block.
QByteArray literal(const QByteArray &block)
{
    QByteArray out = "\n    \"";
    int column = 0;
    for (int i = 0; i + 1 < block.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(block[i]);
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"' && c != '?') {
            out.append(char(c));
            ++column;
        } else {
            out.append(QByteArray("\\") + QByteArray::number(c, 8).rightJustified(3, '0'));
            column += 4;
        }
        if (column >= 90 && i + 2 < block.size()) {
            out.append("\"\n    \"");
            column = 0;
        }
    }
    out.append("\"");
    return out;
}

QByteArray table(const std::vector<std::uint16_t> &order)
{
    QByteArray out;
    for (size_t i = 0; i < order.size(); ++i) {
        out.append(i % 16 == 0 ? "\n    " : " ");
        out.append(QByteArray::number(order[i]) + ',');
    }
    return out;
}

bool lastEntryLongEnough(const QList<BankSource::Entry> &block, const QString &name,
                         QStringList &faults)
{
    if (block.isEmpty())
        return true;
    const BankSource::Entry &last = block.last();
    const int length = BankSource::StoredLength(last);
    if (length >= BankSource::kMinLastEntry)
        return true;
    faults << last.where() + QStringLiteral(": last entry of %1 is %2 bytes long; the list "
                                            "view needs at least %3")
                                 .arg(name)
                                 .arg(length)
                                 .arg(BankSource::kMinLastEntry);
    return false;
}

// Each folder is one bank: files given by name join the bank of their folder, and a folder
// brings its own .tsv files and those of every folder below it, bank by bank.
QMap<QString, QStringList> banksOf(const QStringList &paths, QStringList &faults)
{
    QMap<QString, QStringList> banks;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (info.isFile()) {
            banks[info.absolutePath()] << path;
        } else if (info.isDir()) {
            QStringList dirs{path};
            QDirIterator it(path, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            while (it.hasNext())
                dirs << it.next();
            for (const QString &dir : dirs) {
                const QStringList names =
                    QDir(dir).entryList({QStringLiteral("*.tsv")}, QDir::Files, QDir::Name);
                for (const QString &name : names)
                    banks[QFileInfo(dir).absoluteFilePath()] << QDir(dir).filePath(name);
            }
        } else {
            faults << path + QStringLiteral(":0: no such file or folder");
        }
    }
    return banks;
}

int check(const QStringList &paths)
{
    QStringList faults;
    QStringList warnings;
    qsizetype total = 0;
    const QMap<QString, QStringList> banks = banksOf(paths, faults);
    for (const QStringList &files : banks) {
        const QList<BankSource::Entry> entries = BankSource::Read(files, faults);
        BankSource::Check(entries, faults);
        BankSource::Warn(entries, warnings);
        total += entries.size();
    }
    for (const QString &w : warnings)
        std::fprintf(stderr, "%s\n", w.toUtf8().constData());
    if (!warnings.isEmpty())
        std::fprintf(stderr, "bankc: %lld warning(s)\n", static_cast<long long>(warnings.size()));
    if (faults.isEmpty())
        std::printf("bankc: %lld entries in %lld bank(s), no faults\n",
                    static_cast<long long>(total), static_cast<long long>(banks.size()));
    return report(faults);
}

int build(const QStringList &args)
{
    QString arsenalDir, arsenalRDir, output;
    int block1 = 1500, arsenalCount = 3350, arsenalRCount = 250;
    for (int i = 0; i + 1 < args.size(); i += 2) {
        const QString &opt = args[i];
        const QString &val = args[i + 1];
        if (opt == QLatin1String("--arsenal"))
            arsenalDir = val;
        else if (opt == QLatin1String("--arsenal-r"))
            arsenalRDir = val;
        else if (opt == QLatin1String("--output"))
            output = val;
        else if (opt == QLatin1String("--block1"))
            block1 = val.toInt();
        else if (opt == QLatin1String("--arsenal-count"))
            arsenalCount = val.toInt();
        else if (opt == QLatin1String("--arsenal-r-count"))
            arsenalRCount = val.toInt();
        else
            return usage();
    }
    if (args.size() % 2 || arsenalDir.isEmpty() || arsenalRDir.isEmpty() || output.isEmpty() ||
        block1 < 1 || block1 >= arsenalCount || arsenalRCount < 1 || arsenalCount > 65535)
        return usage();

    QStringList faults;
    const QList<BankSource::Entry> arsenal = BankSource::Read({arsenalDir}, faults);
    const QList<BankSource::Entry> arsenalR = BankSource::Read({arsenalRDir}, faults);
    BankSource::Check(arsenal, faults);
    BankSource::Check(arsenalR, faults);
    if (arsenal.size() != arsenalCount)
        faults << arsenalDir + QStringLiteral(":0: %1 entries; the bank needs exactly %2")
                                   .arg(arsenal.size())
                                   .arg(arsenalCount);
    if (arsenalR.size() != arsenalRCount)
        faults << arsenalRDir + QStringLiteral(":0: %1 entries; the bank needs exactly %2")
                                    .arg(arsenalR.size())
                                    .arg(arsenalRCount);
    if (!faults.isEmpty())
        return report(faults);

    const QList<BankSource::Entry> first = arsenal.mid(0, block1);
    const QList<BankSource::Entry> second = arsenal.mid(block1);
    lastEntryLongEnough(first, QStringLiteral("ArsenalBlock1"), faults);
    lastEntryLongEnough(second, QStringLiteral("ArsenalBlock2"), faults);
    lastEntryLongEnough(arsenalR, QStringLiteral("ArsenalRBlock"), faults);
    BankSource::Masks masks;
    BankSource::ChooseMasks({arsenal, arsenalR}, masks, faults);
    if (!faults.isEmpty())
        return report(faults);

    QByteArray src = "// Generated by bankc from the phrase bank sources; not to be edited.\n"
                     "#include \"banks/BankData.h\"\n\n";
    src += "const unsigned char MaskOdd = " + QByteArray::number(masks.odd) + ";\n";
    src += "const unsigned char MaskEven = " + QByteArray::number(masks.even) + ";\n";
    src += "const int ArsenalBlock1Count = " + QByteArray::number(block1) + ";\n";
    src += "const int ArsenalCount = " + QByteArray::number(arsenalCount) + ";\n";
    src += "const int ArsenalRCount = " + QByteArray::number(arsenalRCount) + ";\n\n";
    const struct
    {
        const char *name;
        QByteArray block;
    } blocks[] = {{"ArsenalBlock1", BankSource::EncodeBlock(first, masks)},
                  {"ArsenalBlock2", BankSource::EncodeBlock(second, masks)},
                  {"ArsenalRBlock", BankSource::EncodeBlock(arsenalR, masks)}};
    for (const auto &b : blocks) {
        src += QByteArray("const unsigned char ") + b.name + "[] =" + literal(b.block) + ";\n";
        src += QByteArray("const std::size_t ") + b.name + "Size = sizeof(" + b.name + ");\n\n";
    }
    src += "const std::uint16_t ArsenalOrder[] = {" + table(BankSource::ListingOrder(arsenal)) +
           "\n};\n";
    src += "const std::uint16_t ArsenalROrder[] = {" +
           table(BankSource::ListingOrder(arsenalR)) + "\n};\n";

    QFile existing(output);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == src)
        return 0; // unchanged: keep the timestamp so nothing rebuilds
    existing.close();
    QSaveFile out(output);
    if (!out.open(QIODevice::WriteOnly) || out.write(src) != src.size() || !out.commit()) {
        std::fprintf(stderr, "bankc: cannot write %s\n", output.toUtf8().constData());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return usage();
    if (args.first() == QLatin1String("--check")) {
        if (args.size() < 2)
            return usage();
        return check(args.mid(1));
    }
    return build(args);
}
