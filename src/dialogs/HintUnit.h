#pragma once

#include "picker/SmartRand.h"

#include <QColor>
#include <QDialog>
#include <QStringList>

#include <memory>

class QLabel;
class QPushButton;

namespace HintUnit {
// The four remark lists, indexed from 1 by the pickers (item i is at(i - 1)).
const QStringList &ButtonCaptions();
const QStringList &RightRemarks();
const QStringList &WrongRemarks();
const QStringList &TimeoutRemarks();

enum class RemarkKind
{
    Right,
    Wrong,
    Timeout
};
// Black picks the wrong remarks, fuchsia the right ones, any other colour the time-out ones.
RemarkKind KindForBackground(const QColor &background);
} // namespace HintUnit

// The feedback dialog after every answer. The caller colours HintLabel, shows HintBitBtn0
// for a wrong answer or a time-out, sets the caption and shows the dialog modally.
class THintForm final : public QDialog
{
    Q_OBJECT
public:
    explicit THintForm(QWidget *parent = nullptr);
    ~THintForm() override;

    // Sets the label's background and, when valid, its font colour.
    void SetRemarkColors(const QColor &background, const QColor &text = QColor());
    // Chooses the button caption and the remark; runs on every showing.
    void FormShow();

    QLabel *HintLabel = nullptr;
    QPushButton *HintBitBtn = nullptr;
    QPushButton *HintBitBtn0 = nullptr;

    TSmartRand &ButtonRand() { return *m_buttonRand; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Creates the four pickers in the order ButtonRand, RightRand, WrongRand, TimeoutRand.
    void FormCreate();

    std::unique_ptr<TSmartRand> m_buttonRand;
    std::unique_ptr<TSmartRand> m_rightRand;
    std::unique_ptr<TSmartRand> m_wrongRand;
    std::unique_ptr<TSmartRand> m_timeoutRand;
};
