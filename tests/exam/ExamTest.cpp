#include "QtTestMain.h"
// Placeholder until the tests land.
class Placeholder : public QObject
{
    Q_OBJECT
private slots:
    void nothingYet() {}
};
ZARNOK_QTEST_MAIN(Placeholder)
#include "ExamTest.moc"
