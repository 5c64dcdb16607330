#include "listwindow/KeyWords.h"

#include <gtest/gtest.h>

namespace {

struct MixedCase
{
    const char *name;
    QString key;
    bool found;
    QString word; // the word named in the question (checked when found)
};

std::ostream &operator<<(std::ostream &out, const MixedCase &c)
{
    return out << c.name;
}

class FindMixedWordTest : public testing::TestWithParam<MixedCase>
{
};

// Latin C and A with Cyrillic Т.
const QString kCat = QStringLiteral("CA") + QChar(0x0422);

} // namespace

TEST_P(FindMixedWordTest, namesTheFirstWordThatMixesTheAlphabets)
{
    const MixedCase &c = GetParam();
    const KeyWords::MixedWord mixed = KeyWords::FindMixedWord(c.key);
    EXPECT_EQ(mixed.found, c.found);
    if (c.found) {
        EXPECT_EQ(mixed.word, c.word);
        EXPECT_FALSE(mixed.cut);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, FindMixedWordTest,
    testing::Values(
        MixedCase{"empty key", QString(), false, {}},
        MixedCase{"one Cyrillic word", QStringLiteral("КОТ "), false, {}},
        MixedCase{"Latin and Cyrillic words apart", QStringLiteral("КОТ CAT ДОМ "), false, {}},
        MixedCase{"Latin letters then a Cyrillic one", kCat + QLatin1Char(' '), true, kCat},
        MixedCase{"mixed word at the very end", QStringLiteral("ДОМ ") + kCat, true, kCat},
        MixedCase{"Cyrillic word with a Latin T", QStringLiteral("КОTЁНОК "), true,
                  QStringLiteral("КОTЁНОК")},
        MixedCase{"capital yo starts a Cyrillic word", QStringLiteral("ЁЖИК ЁЖW "), true,
                  QStringLiteral("ЁЖW")},
        MixedCase{"small yo starts a Cyrillic word", QStringLiteral("ёж "), false, {}},
        MixedCase{"the first mixed word is named",
                  QStringLiteral("ДОМ ") + kCat + QStringLiteral(" ДOM "), true, kCat},
        MixedCase{"a guillemet starts a Latin word", QStringLiteral("«КОТ» "), true,
                  QStringLiteral("«КОТ»")},
        MixedCase{"the closing guillemet is a non-Latin letter", QStringLiteral("«CAT» "), true,
                  QStringLiteral("«CAT»")},
        MixedCase{"digits and punctuation end words",
                  QStringLiteral("КО1T КО,T КО@T КО[T КО{T "),
                  false,
                  {}},
        MixedCase{"a control byte is a letter",
                  QStringLiteral("AB") + QChar(1) + QStringLiteral("C "), true,
                  QStringLiteral("AB") + QChar(1) + QStringLiteral("C")},
        MixedCase{"a character outside the code page ends a word",
                  QStringLiteral("CA") + QChar(0x03A4) + QStringLiteral(" "),
                  false,
                  {}}),
    [](const testing::TestParamInfo<MixedCase> &info) {
        std::string name = info.param.name;
        for (char &ch : name)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(FindMixedWord, aWordOfMoreThan255LettersIsCutAndSaysSo)
{
    const QString letters = QString(300, QChar(0x0416)); // Ж
    KeyWords::MixedWord mixed = KeyWords::FindMixedWord(letters + QStringLiteral("Q "));
    EXPECT_TRUE(mixed.found);
    EXPECT_EQ(mixed.word, letters.left(255));
    EXPECT_TRUE(mixed.cut);

    // Exactly 255 letters fit.
    mixed = KeyWords::FindMixedWord(letters.left(254) + QStringLiteral("Q"));
    EXPECT_TRUE(mixed.found);
    EXPECT_EQ(mixed.word.size(), 255);
    EXPECT_FALSE(mixed.cut);

    // The cut of an earlier, unmixed word does not stay with the next one.
    mixed = KeyWords::FindMixedWord(letters + QStringLiteral(" ") + kCat);
    EXPECT_TRUE(mixed.found);
    EXPECT_EQ(mixed.word, kCat);
    EXPECT_FALSE(mixed.cut);
}

TEST(SearchTerms, wordsSplitAtBlanksWholePhraseAsTyped)
{
    using KeyWords::SearchTerms;
    EXPECT_EQ(SearchTerms(QStringLiteral("  КОТ   ДОМ "), false),
              (QStringList{QStringLiteral("КОТ"), QStringLiteral("ДОМ")}));
    EXPECT_EQ(SearchTerms(QStringLiteral("   "), false), QStringList());
    EXPECT_EQ(SearchTerms(QString(), false), QStringList());
    // A repeated word, in any case, narrows nothing further.
    EXPECT_EQ(SearchTerms(QStringLiteral("КОТ ДОМ кот"), false),
              (QStringList{QStringLiteral("КОТ"), QStringLiteral("ДОМ")}));
    // A tab is no blank.
    EXPECT_EQ(SearchTerms(QStringLiteral("A\tB"), false), QStringList{QStringLiteral("A\tB")});
    EXPECT_EQ(SearchTerms(QStringLiteral("  КОТ  ДОМ "), true),
              QStringList{QStringLiteral("  КОТ  ДОМ ")});
    EXPECT_EQ(SearchTerms(QStringLiteral("   "), true), QStringList{QStringLiteral("   ")});
    EXPECT_EQ(SearchTerms(QString(), true), QStringList());
}
