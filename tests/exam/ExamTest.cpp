#include "banks/Arsenal.h"
#include "core/Clock.h"
#include "core/Random.h"
#include "dialogs/HintUnit.h"
#include "environment/ProgRim.h"
#include "exam/MainForm.h"
#include "exam/MarkUnit.h"
#include "listwindow/AidUnit.h"
#include "picker/Progress.h"
#include "platform/Sound.h"
#include "platform/Vcl.h"
#include "QtTestMain.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTextEdit>
#include <QTimer>

#include <memory>

namespace {
int g_ticks = 0;
int g_beeps = 0;
} // namespace

// Drives the main window through whole exams, offscreen. Modal dialogs are answered at once
// by a handler that records them; the clock is set by the test.
class ExamTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TForm1> form;
    std::unique_ptr<TAidForm> aid;
    std::unique_ptr<THintForm> hint;
    QDateTime now;
    QStringList modals;         // object names of the dialogs shown, in order
    QStringList hintCaptions;   // caption of the feedback dialog at each showing
    QList<int> grades;          // the grade each grade dialog showed
    QStringList protocolsSeen;  // the protocol text whenever the list window opened
    qint64 stepMs = 0;          // how far the clock moves at each answer

    void advance(qint64 ms) { now = now.addMSecs(ms); }

    QPushButton *button(int tag)
    {
        for (QPushButton *b : form->BitBtn)
            if (b->isVisible() && TForm1::Tag(b) == tag)
                return b;
        return nullptr;
    }
    QPushButton *wrongButton()
    {
        for (QPushButton *b : form->BitBtn)
            if (b->isVisible() && TForm1::Tag(b) > 1)
                return b;
        return nullptr;
    }
    bool inExam() const { return TForm1::Tag(form->BitBtn[2]) != TForm1::IdleTag; }
    QString protocol() const { return aid->AidRichEdit->toPlainText(); }
    void answerAll(bool right)
    {
        while (inExam()) {
            advance(stepMs);
            (right ? button(1) : wrongButton())->click();
        }
    }

private slots:
    void init()
    {
        Rng::Seed(7);
        ProgRim::EngName = ProgRim::RusName = QStringLiteral("Zarnok");
        ProgRim::TaskCountText = QStringLiteral("3600");
        Progress::ArsenalRand = std::make_unique<TSmartRand>(3350, 50);
        Progress::ArsenalRRand = std::make_unique<TSmartRand>(250, 50);
        Progress::ACount = 0;
        Progress::RCount = 0;
        Progress::FirstDate = QDateTime(QDate(2026, 1, 2), QTime(10, 0));
        now = QDateTime(QDate(2026, 12, 12), QTime(9, 30, 0));
        Clock::SetSource([this] { return now; });
        Sound::SetObserverForTest([] { ++g_ticks; }, [] { ++g_beeps; });
        g_ticks = g_beeps = 0;
        modals.clear();
        hintCaptions.clear();
        grades.clear();
        protocolsSeen.clear();
        stepMs = 2000;
        Vcl::SetModalHandler([this](QDialog &d) {
            modals << d.objectName();
            if (&d == hint.get()) {
                hintCaptions << d.windowTitle();
                d.show(); // the dialog chooses its remark when shown
            } else if (auto *mark = qobject_cast<TMarkForm *>(&d)) {
                grades << mark->Label2->text().toInt();
            } else if (&d == aid.get()) {
                protocolsSeen << protocol();
            }
            return int(QDialog::Rejected);
        });
        form = std::make_unique<TForm1>();
        aid = std::make_unique<TAidForm>();
        hint = std::make_unique<THintForm>();
        aid->setObjectName(QStringLiteral("AidForm"));
        hint->setObjectName(QStringLiteral("HintForm"));
        form->Attach(aid.get(), hint.get());
        form->show();
    }

    void cleanup()
    {
        form.reset();
        aid.reset();
        hint.reset();
        Vcl::SetModalHandler(nullptr);
        Clock::SetSource(nullptr);
        Sound::SetObserverForTest(nullptr, nullptr);
    }

    void firstIdleOpensNothingAndAFinishedExamOpensTheProtocolAfterTheGrade()
    {
        QVERIFY(modals.isEmpty());
        QVERIFY(!form->LogBitBtn->isVisible());
        form->BitBtn[2]->click();
        QVERIFY(inExam());
        answerAll(true);
        QCOMPARE(modals, (QStringList{"HintForm", "HintForm", "HintForm", "HintForm",
                                      "HintForm", "MarkForm", "AidForm"}));
        QCOMPARE(grades, QList<int>{5});
        QVERIFY(form->LogBitBtn->isVisible());
        QCOMPARE(TForm1::Tag(form->AidBitBtn), 1); // back to list mode after the protocol
        QCOMPARE(Progress::ACount, 5);
        QCOMPARE(Progress::RCount, 5);
    }

    void cancelledExamHidesTheProtocolButtonAndOpensNothing()
    {
        form->BitBtn[2]->click();
        answerAll(true);
        QVERIFY(form->LogBitBtn->isVisible());
        modals.clear();
        form->BitBtn[2]->click();
        button(1)->click();
        form->CancelBitBtn->click();
        QVERIFY(!inExam());
        QVERIFY(!form->LogBitBtn->isVisible());
        QCOMPARE(modals, QStringList{"HintForm"});
        QCOMPARE(Progress::ACount, 7); // counts made stay
    }

    void repetitionControlsAppearAfterTheFiftyFirstTask()
    {
        Progress::ACount = 45;
        form->SetIdle();
        form->BitBtn[2]->click();
        answerAll(false);
        QCOMPARE(Progress::ACount, 50);
        QVERIFY(!form->RepCheckBox->isVisible());
        form->BitBtn[2]->click();
        form->CancelBitBtn->click();
        QCOMPARE(Progress::ACount, 51);
        QVERIFY(form->RepCheckBox->isVisible());
        QVERIFY(form->RepLabel->isVisible());
    }

    void trackBarStopsAtFiveInIdle()
    {
        form->TLCheckBox->setChecked(true);
        QVERIFY(form->TLTrackBar->isVisible());
        QVERIFY(form->TictacCheckBox->isVisible());
        form->TLTrackBar->setValue(2);
        QCOMPARE(form->TLTrackBar->value(), 5);
        QCOMPARE(form->TLTrackBar->minimum(), 0); // the scale still shows 0 to 30
        QCOMPARE(form->StaticTexts[0]->text(), QStringLiteral("0"));
    }

    void labelClicksToggleTheBoxesOnlyInIdle()
    {
        QTest::mouseClick(form->TLLabel, Qt::LeftButton);
        QVERIFY(form->TLCheckBox->isChecked());
        QTest::mouseClick(form->TLGroupBox, Qt::LeftButton, {}, QPoint(300, 45));
        QVERIFY(!form->TLCheckBox->isChecked());
        Progress::ACount = 60;
        form->SetIdle();
        QTest::mouseClick(form->RepLabel, Qt::LeftButton);
        QVERIFY(form->RepCheckBox->isChecked());
        QCOMPARE(form->BitBtn[2]->text(), QStringLiteral("Хочу повторить пройденное"));
        QTest::mouseClick(form->RepLabel, Qt::LeftButton);
        QVERIFY(!form->RepCheckBox->isChecked());

        form->BitBtn[2]->click();
        QTest::mouseClick(form->TLLabel, Qt::LeftButton);
        QTest::mouseClick(form->RepLabel, Qt::LeftButton);
        QVERIFY(!form->TLCheckBox->isChecked());
        QVERIFY(!form->RepCheckBox->isChecked());
    }

    void enterStartsAnExamAndEscDoesNothingInIdle()
    {
        QTest::keyClick(form.get(), Qt::Key_Escape);
        QVERIFY(!inExam());
        QVERIFY(modals.isEmpty());
        form->BitBtn[2]->setFocus();
        QTest::keyClick(form.get(), Qt::Key_Return);
        QVERIFY(inExam());
        QCOMPARE(form->TaskLabel->text(), EntrySlots[0]);
    }

    void copyButtonCopiesOnceAndReturnsWithTheNextTask()
    {
        form->BitBtn[2]->click();
        QGuiApplication::clipboard()->clear();
        QCOMPARE(form->AidBitBtn->text(), QStringLiteral("Копировать задание в буфер"));
        form->AidBitBtn->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), form->TaskLabel->text());
        QVERIFY(!form->AidBitBtn->isVisible());
        button(1)->click();
        QVERIFY(form->AidBitBtn->isVisible());
    }

    void listCaptionMentionsTranslationsOnlyAfterANormalFive()
    {
        form->AidBitBtn->click();
        QCOMPARE(form->ProgLabel1->text(), QStringLiteral("Формируется список из 3600 фраз:"));
        form->BitBtn[2]->click();
        answerAll(true);
        form->AidBitBtn->click();
        QCOMPARE(form->ProgLabel1->text(),
                 QStringLiteral("Формируется список из 3600 фраз с переводами:"));
        // A repetition exam graded 5 keeps no grade.
        Progress::ACount = 60;
        form->SetIdle();
        form->RepCheckBox->setChecked(true);
        form->BitBtn[2]->click();
        answerAll(true);
        QCOMPARE(grades.last(), 5);
        QCOMPARE(form->LastMark, 0);
        QVERIFY(form->LastWasRep);
        form->AidBitBtn->click();
        QCOMPARE(form->ProgLabel1->text(), QStringLiteral("Формируется список из 3600 фраз:"));
    }

    void mixedDirectionAlternatesAcrossExams()
    {
        RussianFirst = true;
        QList<bool> banks;
        for (int exam = 0; exam < 2; ++exam) {
            form->BitBtn[2]->click();
            while (inExam()) {
                banks << RussianFirst;
                button(1)->click();
            }
        }
        QCOMPARE(banks.size(), 10);
        for (int i = 0; i < banks.size(); ++i)
            QCOMPARE(banks[i], i % 2 == 1); // English first, then strictly alternating
        QCOMPARE(Progress::ArsenalRand->UsedCount(), 5);
        QCOMPARE(Progress::ArsenalRRand->UsedCount(), 5);
        // One direction only: every task English, and the next mixed task Russian.
        form->DirComboBox->setCurrentIndex(1);
        form->BitBtn[2]->click();
        answerAll(true);
        QCOMPARE(Progress::ArsenalRand->UsedCount(), 10);
        form->DirComboBox->setCurrentIndex(0);
        form->BitBtn[2]->click();
        QVERIFY(RussianFirst);
    }

    void rightAnswerIsJudgedBySlotNotPlace()
    {
        form->BitBtn[2]->click();
        QList<int> places;
        while (inExam()) {
            QPushButton *right = button(1);
            places << int(std::find(std::begin(form->BitBtn), std::end(form->BitBtn), right) -
                          std::begin(form->BitBtn));
            const QString struck = EntrySlots[2];
            if (places.size() % 2) {
                right->click();
            } else {
                button(2)->click();
                QVERIFY(protocol().contains(QStringLiteral("Дан неправильный перевод: ") + struck));
            }
        }
        QCOMPARE(grades.last(), 3); // 3 of 5
        QCOMPARE(form->RightCount, 0); // reset by the idle state
        QCOMPARE(Progress::RCount, 3);
    }

    void rightAnswerLandsOnEveryButton()
    {
        int counts[5] = {};
        form->GenUpDown->setValue(50);
        form->DirComboBox->setCurrentIndex(1); // four answers an entry
        for (int exam = 0; exam < 10; ++exam) {
            form->BitBtn[2]->click();
            while (inExam()) {
                for (int i = 0; i < 5; ++i)
                    if (TForm1::Tag(form->BitBtn[i]) == 1)
                        ++counts[i];
                button(1)->click();
            }
        }
        for (int i = 0; i < 4; ++i) // 500 tasks, 125 each
            QVERIFY2(counts[i] > 85 && counts[i] < 165, qPrintable(QString::number(counts[i])));
        QCOMPARE(counts[4], 0);
    }

    void timeoutTicksCountsWrongAndNamesNoAnswer()
    {
        form->TLCheckBox->setChecked(true);
        form->TLTrackBar->setValue(5);
        form->BitBtn[2]->click();
        QVERIFY(form->TLActive);
        QVERIFY(form->Timer1->isActive());
        const int before = protocol().size();
        for (int tick = 1; tick <= 5; ++tick) {
            QVERIFY(form->Timer1->isActive());
            form->Timer1Timer();
            if (tick < 5)
                QCOMPARE(form->TLTrackBar->value(), 5 - tick);
        }
        QCOMPARE(g_ticks, 5);
        QCOMPARE(g_beeps, 5);
        const QString outcome = protocol().mid(before);
        QVERIFY(outcome.contains(QStringLiteral("Время, отпущенное на перевод, истекло.")));
        QVERIFY(!outcome.contains(QStringLiteral("перевод: ")));
        QCOMPARE(form->RightCount, 0);
        QCOMPARE(form->TLTrackBar->value(), 5); // reset for the next task
        QCOMPARE(hint->HintLabel->palette().color(QPalette::Window), Vcl::clNavy);
        form->TictacCheckBox->setChecked(false);
        for (int tick = 1; tick <= 5; ++tick)
            form->Timer1Timer();
        QCOMPARE(g_ticks, 5); // no sound without the tick box
        answerAll(true);
        QCOMPARE(grades.last(), 3);
        QVERIFY(!form->TLActive);
        QVERIFY(form->TLTrackBar->isEnabled());
    }

    void repetitionAnswersDoNotRaiseTheTotals()
    {
        form->BitBtn[2]->click();
        answerAll(true);
        Progress::ACount = 60;
        form->SetIdle();
        form->RepCheckBox->setChecked(true);
        form->DirComboBox->setCurrentIndex(1);
        form->BitBtn[2]->click();
        QVERIFY(form->TaskBox->title() == form->TaskBox->title().toUpper());
        answerAll(true);
        QCOMPARE(Progress::ACount, 60);
        QCOMPARE(Progress::RCount, 5);
        QCOMPARE(form->LastMark, 0);
        QVERIFY(!form->RepCheckBox->isChecked()); // the idle state leaves repetition mode
    }

    void repetitionOverABankWithNothingMetEndsCleanly()
    {
        form->DirComboBox->setCurrentIndex(1);
        form->BitBtn[2]->click();
        answerAll(true); // five English entries met, no Russian one
        Progress::ACount = 60;
        form->SetIdle();
        form->RepCheckBox->setChecked(true);
        form->DirComboBox->setCurrentIndex(2);
        modals.clear();
        form->BitBtn[2]->click();
        QVERIFY(!inExam());
        QCOMPARE(modals, (QStringList{"MarkForm", "AidForm"}));
        QVERIFY(protocolsSeen.last().contains(QStringLiteral("Повторять больше нечего")));
        // A mixed repetition exam goes on with the bank that has met entries.
        form->RepCheckBox->setChecked(true);
        form->DirComboBox->setCurrentIndex(0);
        form->BitBtn[2]->click();
        QVERIFY(inExam());
        QVERIFY(!form->TaskLabel->text().isEmpty());
        QVERIFY(!RussianFirst);
    }

    void feedbackCaptionCountsAnsweredTasks()
    {
        form->GenUpDown->setValue(10);
        QCOMPARE(form->GenUpDown->MaskText(), QStringLiteral("10"));
        form->BitBtn[2]->click();
        answerAll(true);
        QCOMPARE(hintCaptions.first(),
                 QStringLiteral("1/10 of the test passed. Sound decisions: 1"));
        QCOMPARE(hintCaptions.last(),
                 QStringLiteral("10/10 of the test passed. Sound decisions: 10"));
    }

    void wholeUntimedExamProtocol()
    {
        stepMs = 700; // "0 с"
        form->DirComboBox->setCurrentIndex(1);
        const QString date = QLocale::system().toString(now.date(), QLocale::ShortFormat);
        form->BitBtn[2]->click();
        QString expected = QStringLiteral("ПРОТОКОЛ ПРИЁМА ЭКЗАМЕНА\nПО ПЕРЕВОДУ С АНГЛИЙСКОГО ЯЗЫКА\n"
                                          "средствами программы Zarnok 3600\n") +
                           date + QStringLiteral("\nВ экзамене  5 заданий\n"
                                                 "Направление перевода: Англо-русское\n\n");
        int index = 0;
        while (inExam()) {
            const QString clock = TForm1::ClockText();
            const QString task = EntrySlots[0], right = EntrySlots[1];
            expected += clock + QStringLiteral(" Перевести: ") + task + QLatin1Char('\n');
            advance(stepMs);
            const QString answered = TForm1::ClockText();
            if (index++ == 1) {
                QPushButton *wrong = button(3);
                const QString wrongText = wrong->text();
                wrong->click();
                expected += answered + QStringLiteral(" Дан неправильный перевод: ") + wrongText +
                            QStringLiteral("\n              Правильный перевод: ") + right +
                            QLatin1Char('\n');
            } else {
                button(1)->click();
                expected += answered + QStringLiteral(" Дан правильный перевод: ") + right +
                            QLatin1Char('\n');
            }
            expected += QStringLiteral("На ответ затрачено 0 с\n\n");
        }
        expected += QStringLiteral("Экзамен длился 3 с\nПравильных ответов: 4\nИтоговая оценка: 4");
        const QStringList gotLines = protocolsSeen.last().split(QLatin1Char('\n'));
        const QStringList wantLines = expected.split(QLatin1Char('\n'));
        for (int i = 0; i < qMin(gotLines.size(), wantLines.size()); ++i)
            QCOMPARE(gotLines[i], wantLines[i]);
        QCOMPARE(gotLines.size(), wantLines.size());
        QCOMPARE(aid->AidRichEdit->textCursor().position(), 0);
    }

    void wholeTimedExamProtocol()
    {
        form->TLCheckBox->setChecked(true);
        form->TLTrackBar->setValue(7);
        form->GenUpDown->setValue(5);
        form->BitBtn[2]->click();
        const QString header = protocol();
        QVERIFY(header.contains(QStringLiteral(
            "Направление перевода: Смешанное\n"
            "Установлено ограничение времени на один ответ - 7с.\n\n")));
        QCOMPARE(form->TLLabel->text(), QStringLiteral("Осталось времени:"));
        QVERIFY(!form->TLTrackBar->isEnabled());
        QVERIFY(form->TLTrackBar->isVisible());
        for (int tick = 0; tick < 7; ++tick) {
            advance(1000);
            form->Timer1Timer();
        }
        QVERIFY(protocol().contains(QStringLiteral("истекло.\nНа ответ затрачено 7 с\n\n")));
        answerAll(true);
        QVERIFY(protocolsSeen.last().endsWith(
            QStringLiteral("Экзамен длился 15 с\nПравильных ответов: 4\nИтоговая оценка: 4")));
        QCOMPARE(form->TimeLimit, 7);
        QCOMPARE(form->TLTrackBar->value(), 7);
    }
};

ZARNOK_QTEST_MAIN(ExamTest)
#include "ExamTest.moc"
