#include "Vcl.h"

#include <QApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QIcon>
#include <QPalette>
#include <QStyle>
#include <QWidget>

namespace {
std::function<int(QDialog &)> &modalHandler()
{
    static std::function<int(QDialog &)> h;
    return h;
}
} // namespace

namespace Vcl {

QColor clBtnFace()
{
    return QApplication::palette().color(QPalette::Button);
}

QColor clMenu()
{
    return QApplication::palette().color(QPalette::Window);
}

QColor clGrayText()
{
    return QApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
}

QColor clWindowText()
{
    return QApplication::palette().color(QPalette::WindowText);
}

QString DefaultFontFamily()
{
    static const QString family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    return family;
}

QFont PixelFont(int pixelSize, bool bold, bool italic, const QString &family)
{
    QFont font(family.isEmpty() ? DefaultFontFamily() : family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

void SetTextColor(QWidget *widget, const QColor &color)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::ButtonText, color);
    p.setColor(QPalette::Text, color);
    widget->setPalette(p);
}

void SetBackground(QWidget *widget, const QColor &color)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, color);
    widget->setPalette(p);
    widget->setAutoFillBackground(true);
}

QIcon StockIcon(StockLook look)
{
    switch (look) {
    case StockLook::Ok:
        return QIcon(QStringLiteral(":/glyphs/ok.svg"));
    case StockLook::Help:
        return QIcon(QStringLiteral(":/glyphs/help.svg"));
    case StockLook::Cancel:
        return QIcon(QStringLiteral(":/glyphs/cancel.svg"));
    }
    return QIcon();
}

int ExecModal(QDialog &dialog)
{
    if (modalHandler())
        return modalHandler()(dialog);
    return dialog.exec();
}

void SetModalHandler(std::function<int(QDialog &)> handler)
{
    modalHandler() = std::move(handler);
}

} // namespace Vcl
