#include "Mistakes.h"

#include "platform/Registry.h"

#include <algorithm>
#include <bit>

namespace Mistakes {

namespace {
const QString kMissed = QStringLiteral("Missed");
const QString kMissedR = QStringLiteral("MissedR");

void readSet(Registry &reg, const QString &name, Set &set)
{
    set.Clear();
    try {
        if (reg.ValueExists(name))
            set.Load(reg.ReadBinary(name));
    } catch (const RegistryError &) {
        // Not raw bytes: nothing is remembered, and the next save writes the value anew.
    }
}
} // namespace

Set::Set(int count) : m_count(count > 0 ? count : 0), m_words(std::size_t((m_count + 31) / 32), 0)
{
}

void Set::Add(int number)
{
    if (number >= 1 && number <= m_count)
        m_words[std::size_t((number - 1) / 32)] |= std::uint32_t(1) << ((number - 1) % 32);
}

void Set::Remove(int number)
{
    if (number >= 1 && number <= m_count)
        m_words[std::size_t((number - 1) / 32)] &= ~(std::uint32_t(1) << ((number - 1) % 32));
}

bool Set::Contains(int number) const
{
    return number >= 1 && number <= m_count &&
           (m_words[std::size_t((number - 1) / 32)] >> ((number - 1) % 32)) & 1;
}

int Set::Size() const
{
    int total = 0;
    for (std::uint32_t w : m_words)
        total += std::popcount(w);
    return total;
}

QList<int> Set::Members() const
{
    QList<int> out;
    for (int i = 1; i <= m_count; ++i)
        if (Contains(i))
            out << i;
    return out;
}

QByteArray Set::Bytes() const
{
    QByteArray out;
    out.reserve(int(m_words.size() * 4));
    for (std::uint32_t w : m_words)
        for (int i = 0; i < 4; ++i)
            out.append(char((w >> (8 * i)) & 0xFF));
    return out;
}

void Set::Load(const QByteArray &bytes)
{
    Clear();
    const std::size_t words = std::min(m_words.size(), std::size_t(bytes.size() / 4));
    for (std::size_t w = 0; w < words; ++w) {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= std::uint32_t(std::uint8_t(bytes[qsizetype(4 * w + i)])) << (8 * i);
        m_words[w] = value;
    }
    if (const int tail = m_count % 32; tail != 0 && !m_words.empty())
        m_words.back() &= (std::uint32_t(1) << tail) - 1;
}

void Set::Clear()
{
    std::fill(m_words.begin(), m_words.end(), 0);
}

Missed::Missed(int englishCount, int russianCount) : m_english(englishCount), m_russian(russianCount)
{
}

void Missed::Record(bool russian, int number, Outcome outcome, bool normalExam)
{
    if (outcome == Outcome::Right)
        Bank(russian).Remove(number);
    else if (normalExam)
        Bank(russian).Add(number);
}

void Missed::Read(Registry &reg)
{
    readSet(reg, kMissed, m_english);
    readSet(reg, kMissedR, m_russian);
}

void Missed::Write(Registry &reg) const
{
    reg.WriteBinaryData(kMissed, m_english.Bytes());
    reg.WriteBinaryData(kMissedR, m_russian.Bytes());
}

} // namespace Mistakes
