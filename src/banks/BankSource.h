#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// The plain-text bank sources (one entry per line: task, right answer, 1 to 4 wrong
// candidates, separated by one TAB), their checks, and their encoding into stored blocks.
namespace BankSource {

constexpr int kTaskLimit = 79;   // the list view's line buffer
constexpr int kAnswerLimit = 64; // what a button holds
constexpr int kMinLastEntry = 14; // the list view's backward walk starts 16 bytes from the end

struct Entry
{
    QString file;
    int line = 0;
    QStringList fields;
    QString where() const { return file + QLatin1Char(':') + QString::number(line); }
};

// .tsv files and folders of them (their .tsv files in name order). Faults are appended as
// "file:line: what is wrong".
QList<Entry> Read(const QStringList &paths, QStringList &faults);
// Every rule that applies to entries of one bank, whatever its size.
void Check(const QList<Entry> &entries, QStringList &faults);
// What a machine can see of weak entries, without failing the build: a straight double quote
// or " - " in Russian text (it has « » and —), a wrong answer equal to the right one up to
// letter case and punctuation, and a right answer one word away from every wrong answer while
// the wrong answers are further apart (the wrong ones were made from it). Appended as
// "file:line: warning: what".
void Warn(const QList<Entry> &entries, QStringList &warnings);
// Entry numbers 1..N in listing order: by task text, case ignored, ё with е, ties by number.
std::vector<std::uint16_t> ListingOrder(const QList<Entry> &entries);

struct Masks
{
    unsigned char odd = 0;
    unsigned char even = 0;
};
// Masks that keep every stored byte of the entries away from 0x00, 0x80 and 0x81; false with
// a fault naming the entry that left no choice.
bool ChooseMasks(const QList<QList<Entry>> &banks, Masks &masks, QStringList &faults);
// A block: a separator before each entry, one after the last, then a zero byte.
QByteArray EncodeBlock(const QList<Entry> &entries, const Masks &masks);
// The stored length of an entry without its separators.
int StoredLength(const Entry &entry);

} // namespace BankSource
