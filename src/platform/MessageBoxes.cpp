#include "MessageBoxes.h"

#include <QAbstractButton>
#include <QMessageBox>

Msg::Answer MessageBoxPresenter::present(const Msg::Request &request)
{
    QMessageBox box;
    box.setWindowTitle(request.caption);
    box.setText(request.text);
    // An address or a file name in the text can be selected and copied.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    switch (request.icon) {
    case Msg::Icon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case Msg::Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Msg::Icon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Msg::Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    if (request.buttons == Msg::Buttons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(request.defaultAnswer == Msg::Answer::Yes ? QMessageBox::Yes
                                                                       : QMessageBox::No);
        if (request.russianButtons) {
            box.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
            box.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
        }
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        if (request.russianButtons)
            box.button(QMessageBox::Ok)->setText(QStringLiteral("ОК"));
    }
    const int result = box.exec();
    if (request.buttons == Msg::Buttons::Ok)
        return Msg::Answer::Ok;
    return result == QMessageBox::Yes ? Msg::Answer::Yes : Msg::Answer::No;
}
