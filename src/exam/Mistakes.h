#pragma once

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <vector>

class Registry;

// The tasks answered wrong or timed out in a normal exam and not answered right since, one set
// per bank. Stored under SettingsKey as "Missed" (English bank) and "MissedR" (Russian bank),
// raw bytes laid out as a picker's used set: task i at bit (i - 1) % 32 of word (i - 1) / 32.
namespace Mistakes {

enum class Outcome { Right, Wrong, TimedOut };

// One bank's set of tasks 1..count.
class Set final
{
public:
    explicit Set(int count);

    int Count() const { return m_count; }
    int WordCount() const { return int(m_words.size()); }
    // Numbers outside 1..Count are ignored.
    void Add(int number);
    void Remove(int number);
    bool Contains(int number) const;
    int Size() const;
    // The members in ascending order.
    QList<int> Members() const;

    // 4 * WordCount bytes, little-endian, spare bits clear.
    QByteArray Bytes() const;
    // Whole words from the front, never more than the set has; the rest stay empty. Bits past
    // Count are dropped.
    void Load(const QByteArray &bytes);
    void Clear();

private:
    int m_count;
    std::vector<std::uint32_t> m_words;
};

// Both banks' sets and the rule that fills and empties them.
class Missed final
{
public:
    Missed(int englishCount, int russianCount);

    Set &Bank(bool russian) { return russian ? m_russian : m_english; }
    const Set &Bank(bool russian) const { return russian ? m_russian : m_english; }
    int Total() const { return m_english.Size() + m_russian.Size(); }

    // A right answer in any exam takes the task out; a wrong answer or a time-out puts it in,
    // but only in a normal exam.
    void Record(bool russian, int number, Outcome outcome, bool normalExam);

    // Reads "Missed" and "MissedR" from the key open on reg; a value that is missing or not
    // raw bytes leaves its set empty.
    void Read(Registry &reg);
    // Writes both values into the key open on reg.
    void Write(Registry &reg) const;

private:
    Set m_english;
    Set m_russian;
};

} // namespace Mistakes
