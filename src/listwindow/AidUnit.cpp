#include "AidUnit.h"

#include "banks/BankData.h"
#include "banks/ListWalk.h"
#include "environment/ProgRim.h"
#include "listwindow/RichWriter.h"
#include "picker/SmartRand.h"
#include "platform/Vcl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextOption>
#include <QVBoxLayout>

#include <memory>

namespace {
// The window's outer 594 x 422 (minimum 594 x 200) less a sizeable frame and its caption.
constexpr int kClientWidth = 586;
constexpr int kClientHeight = 395;
constexpr int kMinClientHeight = 173;
constexpr int kBorder = 2;
// AidBitBtn keeps this distance from the right edge of AidPanel.
constexpr int kOkRightGap = 2;
constexpr int kProgressStep = 16;

QFrame *makePanel(QWidget *parent, const char *name, int height)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setFixedHeight(height);
    return panel;
}

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, const QFont &font,
                  const QColor &color)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(font);
    Vcl::SetTextColor(label, color);
    label->adjustSize();
    return label;
}
} // namespace

TAidForm::TAidForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AidForm"));
    setWindowTitle(QStringLiteral("Zarnok"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowIcon(Vcl::Glyph("list"));
    setFont(Vcl::PixelFont(11));
    resize(kClientWidth, kClientHeight);
    setMinimumSize(kClientWidth, kMinClientHeight);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kBorder, kBorder, kBorder, kBorder);
    layout->setSpacing(0);

    TopPanel = makePanel(this, "TopPanel", 33);
    auto *fontCaption = new QLabel(QStringLiteral(" Шрифт:"), TopPanel);
    fontCaption->setGeometry(2, 0, 60, 33);
    fontCaption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    FontComboBox = new QComboBox(TopPanel);
    FontComboBox->setObjectName(QStringLiteral("FontComboBox"));
    FontComboBox->setEditable(false);
    FontComboBox->setGeometry(64, 6, 225, 21);
    layout->addWidget(TopPanel);

    AidRichEdit = new QTextEdit(this);
    AidRichEdit->setObjectName(QStringLiteral("AidRichEdit"));
    AidRichEdit->setReadOnly(true);
    AidRichEdit->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    AidRichEdit->setFont(Vcl::PixelFont(12));
    AidRichEdit->setLineWrapMode(QTextEdit::WidgetWidth);
    AidRichEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    AidRichEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    AidRichEdit->setFocusPolicy(Qt::ClickFocus); // not a tab stop
    AidRichEdit->setTabChangesFocus(true);
    AidRichEdit->setUndoRedoEnabled(false); // read-only: nothing to undo, and writes are cheaper
    {
        QPalette p = AidRichEdit->palette();
        p.setColor(QPalette::Base, Vcl::clWhite);
        p.setColor(QPalette::Text, Vcl::clBlack);
        AidRichEdit->setPalette(p);
        QTextOption option = AidRichEdit->document()->defaultTextOption();
        option.setAlignment(Qt::AlignHCenter);
        AidRichEdit->document()->setDefaultTextOption(option);
    }
    layout->addWidget(AidRichEdit, 1);

    AidPanel = makePanel(this, "AidPanel", 40);
    layout->addWidget(AidPanel);

    ShowLabel = makeLabel(AidPanel, "ShowLabel", QStringLiteral("Показывать фразы, содержащие"),
                          Vcl::PixelFont(12), Vcl::clGreen);
    ShowLabel->move(3, 4);

    KeyEdit = new QLineEdit(AidPanel);
    KeyEdit->setObjectName(QStringLiteral("KeyEdit"));
    KeyEdit->setFont(Vcl::PixelFont(12, true));
    Vcl::SetTextColor(KeyEdit, Vcl::clRed);
    KeyEdit->setGeometry(0, 8, 169, 24);

    FilterBitBtn = new QPushButton(Vcl::Glyph("search"),
                                   QStringLiteral("Искать"), AidPanel);
    FilterBitBtn->setObjectName(QStringLiteral("FilterBitBtn"));
    FilterBitBtn->setGeometry(0, 8, 84, 24);
    FilterBitBtn->setDefault(true);

    WholeCheckLabel = makeLabel(AidPanel, "WholeCheckLabel", QStringLiteral("целиком"),
                                Vcl::PixelFont(12), Vcl::clTeal);
    WholeCheckLabel->move(0, 20);
    WholeCheckBox = new QCheckBox(AidPanel);
    WholeCheckBox->setObjectName(QStringLiteral("WholeCheckBox"));
    WholeCheckBox->setToolTip(QStringLiteral("Искать выражение целиком"));
    Vcl::SetTextColor(WholeCheckBox, Vcl::clTeal);
    WholeCheckBox->setGeometry(0, 22, 13, 13);

    AidBitBtn = new QPushButton(Vcl::StockIcon(Vcl::StockLook::Ok), QStringLiteral("OK"), AidPanel);
    AidBitBtn->setObjectName(QStringLiteral("AidBitBtn"));
    AidBitBtn->setGeometry(495, 8, 85, 24);
    AidBitBtn->setAutoDefault(false);
    connect(AidBitBtn, &QPushButton::clicked, this, &QDialog::accept);
    AidPanel->installEventFilter(this);

    for (QWidget *w : {static_cast<QWidget *>(ShowLabel), static_cast<QWidget *>(WholeCheckLabel),
                       static_cast<QWidget *>(WholeCheckBox), static_cast<QWidget *>(KeyEdit),
                       static_cast<QWidget *>(FilterBitBtn)})
        w->hide();

    m_writer = new RichWriter(AidRichEdit);
    FormCreate();
}

TAidForm::~TAidForm()
{
    delete m_writer;
    delete m_savedList;
}

void TAidForm::FormCreate()
{
    // The search row follows the width of ShowLabel's caption.
    KeyEdit->move(ShowLabel->x() + ShowLabel->width() + 4, KeyEdit->y());
    FilterBitBtn->move(KeyEdit->x() + KeyEdit->width() + 4, FilterBitBtn->y());
    WholeCheckBox->move(KeyEdit->x() - WholeCheckBox->width() - WholeCheckLabel->width() - 8,
                        WholeCheckBox->y());
    WholeCheckLabel->move(KeyEdit->x() - WholeCheckLabel->width() - 4, WholeCheckLabel->y());
}

void TAidForm::FormClose()
{
    // The next showing in protocol mode has no search controls.
    for (QWidget *w : {static_cast<QWidget *>(ShowLabel), static_cast<QWidget *>(KeyEdit),
                       static_cast<QWidget *>(FilterBitBtn), static_cast<QWidget *>(WholeCheckBox),
                       static_cast<QWidget *>(WholeCheckLabel)})
        w->hide();
}

void TAidForm::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TAidForm::showEvent(QShowEvent *event)
{
    if (!m_placed && !event->spontaneous()) {
        m_placed = true;
        if (const QScreen *s = screen())
            setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                            s->availableGeometry()));
    }
    QDialog::showEvent(event);
    AidRichEdit->setFocus();
}

void TAidForm::keyPressEvent(QKeyEvent *event)
{
    // Esc presses the OK button, which closes with the result OK.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
        AidBitBtn->isVisible() && AidBitBtn->isEnabled()) {
        AidBitBtn->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TAidForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == AidPanel && event->type() == QEvent::Resize)
        AidBitBtn->move(AidPanel->width() - kOkRightGap - AidBitBtn->width(), AidBitBtn->y());
    return QDialog::eventFilter(watched, event);
}

void TAidForm::ReleaseSavedList()
{
    delete m_savedList;
    m_savedList = nullptr;
}

void TAidForm::WriteHeader(const ListFacts &facts)
{
    RichWriter &w = *m_writer;
    w.Append(QStringLiteral(" ") + ProgRim::TaskCountText + QStringLiteral(" ФРАЗ\n"));
    w.SetAttributes(Vcl::clBlack, false, true);
    if (facts.ACount > 0) {
        w.Append(QStringLiteral("Фразы, использованные в заданиях, "));
        w.SetStyle(false, true, true);
        w.Append(QStringLiteral("вычеркнуты."));
        w.SetStyle(false, true);
        w.Append(QStringLiteral(" (таких ") + QString::number(facts.ACount) +
                 QStringLiteral(").\n"));
    }
    if (facts.LastMark != 5) {
        w.Append(QStringLiteral("Получив за экзамен  "));
        w.SetAttributes(Vcl::clRed, true, true);
        w.Append(QStringLiteral("5,\n"));
        w.SetAttributes(Vcl::clBlack, false, true);
        if (facts.LastWasRep)
            w.Append(QStringLiteral("(кроме режима повторения пройденного)\n"));
        w.Append(QStringLiteral("увидите и переводы.\n"));
    }
    w.SetAlignment(Qt::AlignLeft);
}

bool TAidForm::WritePass(ListHost &host, const ListFacts &facts, ListWalk &walk,
                         const std::uint16_t *order, const TSmartRand *rand, int firstLine)
{
    RichWriter &w = *m_writer;
    const bool translations = facts.LastMark == 5 && !facts.LastWasRep;
    walk.Restart();
    for (int i = 1; i <= walk.EntryCount(); ++i) {
        const int line = firstLine + i - 1;
        w.SetAttributes(Vcl::clBlack, false);
        w.Append(QString::number(line) + QStringLiteral(". "));
        QCoreApplication::processEvents();
        if (i % kProgressStep == 0)
            host.SetListProgress(QString::number(line));
        if (host.StopListing())
            return false;

        const int l = order[i - 1];
        walk.Locate(l);
        walk.ReadField();
        const bool used = rand != nullptr && rand->IsUsed(l);
        w.SetAttributes(Vcl::clBlue, true, false, used);
        // The line break goes with the last piece: one insertion fewer per line.
        if (translations) {
            w.Append(walk.Text());
            w.SetColor(Vcl::clGreen);
            walk.SkipSeparator();
            walk.ReadField();
            w.Append(QStringLiteral(" - ") + walk.Text() + QLatin1Char('\n'));
        } else {
            w.Append(walk.Text() + QLatin1Char('\n'));
        }
    }
    return true;
}

void TAidForm::WriteStatistics(const ListFacts &facts)
{
    if (facts.ACount <= 20)
        return;
    RichWriter &w = *m_writer;
    w.SetAlignment(Qt::AlignHCenter);
    w.SetAttributes(Vcl::clGray, false);
    w.Append(QStringLiteral("Начиная с ") +
             QLocale::system().toString(facts.FirstDate.date(), QLocale::ShortFormat) +
             QStringLiteral(" правильно переведено фраз:\n") + QString::number(facts.RCount) +
             QStringLiteral(" из ") + QString::number(facts.ACount) + QStringLiteral("\n"));
}

void TAidForm::ShowList(ListHost &host, const ListFacts &facts)
{
    RichWriter &w = *m_writer;
    AidBitBtn->hide();
    w.Clear();
    // The saved list is written along with the text: cheaper than cloning it afterwards.
    auto list = std::make_unique<QTextDocument>();
    {
        const QTextDocument *shown = AidRichEdit->document();
        list->setUndoRedoEnabled(false);
        list->setDefaultFont(shown->defaultFont());
        list->setDefaultTextOption(shown->defaultTextOption());
        list->setIndentWidth(shown->indentWidth());
        list->rootFrame()->setFrameFormat(shown->rootFrame()->frameFormat());
    }
    w.SetCopy(list.get());
    // No layout while the lines go in: the whole list is laid out once at the end, the first
    // screen at once and the rest in the background.
    QTextDocument *shownDoc = AidRichEdit->document();
    const QSizeF page = shownDoc->pageSize();
    shownDoc->setPageSize(QSizeF(0, 0)); // a null page: the layout waits
    w.BeginBulk();
    w.SetAlignment(Qt::AlignHCenter);
    w.SetAttributes(Vcl::clRed, true);
    WriteHeader(facts);

    bool complete = true;
    if (host.ModeTag() > 0) {
        ListWalk arsenal = ListWalk::Arsenal();
        complete = WritePass(host, facts, arsenal, ArsenalOrder, facts.ArsenalRand, 1);
        if (complete) {
            ListWalk arsenalR = ListWalk::ArsenalR();
            complete = WritePass(host, facts, arsenalR, ArsenalROrder, facts.ArsenalRRand,
                                 arsenal.EntryCount() + 1);
        }
    }
    if (!complete) {
        w.SetCopy(nullptr);
        AidBitBtn->show();
        host.ShowAidButton();
        w.EndBulk();
        w.Clear();
        shownDoc->setPageSize(page);
        host.ListBuildEnded();
        return;
    }

    WriteStatistics(facts);
    w.SetCopy(nullptr);
    host.ListBuildEnded();
    w.CaretToStart();
    w.EndBulk();
    shownDoc->setPageSize(page);
    delete m_savedList;
    m_savedList = list.release();

    ShowLabel->show();
    KeyEdit->show();
    KeyEdit->clear();
    AidBitBtn->show();
    FilterBitBtn->hide();
    WholeCheckBox->show();
    WholeCheckLabel->show();
    Vcl::ExecModal(*this);

    w.Clear();
    AidBitBtn->show();
}
