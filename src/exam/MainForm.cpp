#include "MainForm.h"

#include "environment/ProgRim.h"

TForm1::TForm1(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(ProgRim::EngName + QLatin1Char(' ') + ProgRim::TaskCountText);
    setFixedSize(561, 352);
}
