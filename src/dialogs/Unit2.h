#pragma once

#include <QDialog>

#include <functional>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QUrl;

// The About dialog: name, size, printed sources and the maker's links.
class TAboutForm final : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutForm(QWidget *parent = nullptr);

    // The maker's mail address, set at build time.
    static QString MakerMail();
    // "mailto:" + the maker's address + "?subject=" + ShortName + TaskCountText.
    static QString MailLink();
    // Opens a link and calls failed when nothing could open it. Tests replace the opener; by
    // default (and after an empty one) LinkOpener::Open.
    using UrlOpener = std::function<void(const QUrl &url, std::function<void()> failed)>;
    static void SetUrlOpener(UrlOpener opener);

    QLabel *Label1 = nullptr;
    QLabel *WareLabel = nullptr;
    QLabel *VersionLabel = nullptr;
    QPlainTextEdit *SrcMemo = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QLabel *MailLabel = nullptr;
    QLabel *WebLabel = nullptr;
    QLabel *URL1Label = nullptr;
    QLabel *MoreLabel = nullptr;
    QLabel *URL2Label = nullptr;
    QLabel *URL4Label = nullptr;
    QPushButton *ExitBitBtn = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void MailLabelClick();
    void URLLabelClick(QLabel *sender);
    void URLLabelMouseEnter(QLabel *sender);
    void URLLabelMouseLeave(QLabel *sender);
};
