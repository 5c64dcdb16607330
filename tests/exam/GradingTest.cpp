#include "exam/Grading.h"

#include <gtest/gtest.h>

struct GradeCase
{
    int tasks;
    int right;
    int grade;
};

class GradeTable : public testing::TestWithParam<GradeCase>
{
};

TEST_P(GradeTable, gradeOfRightAnswers)
{
    const auto c = GetParam();
    EXPECT_EQ(Grading::Grade(c.right, c.tasks), c.grade);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GradeTable,
    testing::Values(GradeCase{5, 0, 0}, GradeCase{5, 5, 5}, GradeCase{25, 12, 2},
                    GradeCase{25, 13, 3}, GradeCase{50, 44, 4}, GradeCase{50, 45, 5},
                    // exact halves go to the even neighbour
                    GradeCase{25, 2, 0}, GradeCase{25, 7, 2}, GradeCase{25, 17, 4},
                    GradeCase{25, 22, 4}, GradeCase{50, 4, 0}, GradeCase{50, 14, 2},
                    GradeCase{50, 24, 2}, GradeCase{50, 34, 4}));

// The smallest right counts for each grade, from the table of the exam rules.
TEST(Grade, thresholdTable)
{
    const struct
    {
        int tasks;
        int least[5];
    } rows[] = {{5, {1, 2, 3, 4, 5}},
                {10, {1, 3, 5, 7, 9}},
                {20, {2, 6, 10, 14, 18}},
                {25, {3, 7, 13, 17, 23}},
                {50, {5, 14, 25, 34, 45}}};
    for (const auto &row : rows) {
        for (int g = 1; g <= 5; ++g) {
            EXPECT_EQ(Grading::Grade(row.least[g - 1], row.tasks), g) << row.tasks;
            EXPECT_EQ(Grading::Grade(row.least[g - 1] - 1, row.tasks), g - 1) << row.tasks;
        }
    }
}

TEST(Grade, monotoneAndBoundedForEveryExamSize)
{
    for (int n = 5; n <= 50; ++n) {
        EXPECT_EQ(Grading::Grade(0, n), 0) << n;
        EXPECT_EQ(Grading::Grade(n, n), 5) << n;
        for (int c = 1; c <= n; ++c) {
            const int g = Grading::Grade(c, n);
            EXPECT_GE(g, Grading::Grade(c - 1, n)) << n << " " << c;
            EXPECT_LE(g - Grading::Grade(c - 1, n), 1) << n << " " << c;
        }
    }
}

TEST(DurationText, table)
{
    const struct
    {
        qint64 ms;
        const char *text;
    } cases[] = {
        {0, "0 с"},
        {700, "0 с"},
        {1000, "1 с"},
        {59999, "59 с"},
        {60000, "1 м 0 с"},
        {75000, "1 м 15 с"},
        {3601000, "1 ч 1 с"},
        {3600000, "1 ч 0 с"},
        {(25 * 3600 + 62) * 1000LL, "1 ч 1 м 2 с"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Grading::DurationText(c.ms), QString::fromUtf8(c.text)) << c.ms;
}

TEST(DurationText, acrossMidnight)
{
    const QDateTime start(QDate(2026, 12, 31), QTime(23, 59, 30));
    EXPECT_EQ(Grading::DurationText(start, start.addSecs(75)), QStringLiteral("1 м 15 с"));
}
