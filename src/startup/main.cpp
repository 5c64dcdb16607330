#include "dialogs/HintUnit.h"
#include "environment/ProgRim.h"
#include "exam/MainForm.h"
#include "listwindow/AidUnit.h"
#include "platform/MessageBoxes.h"
#include "platform/Translations.h"
#include "startup/MVini.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <cstdio>

namespace {
// MIRVEL_QUIT_WHEN_IDLE: for tests and benchmarks, the main window closes itself once it has
// been painted and the events queued before have run, after writing "idle" to standard output.
class QuitWhenIdle final : public QObject
{
public:
    explicit QuitWhenIdle(QWidget *window) : QObject(window), m_window(window)
    {
        qApp->installEventFilter(this);
    }

protected:
    // The window's children cover it, so the first paint is a child's.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            m_window->isAncestorOf(static_cast<QWidget *>(watched))) {
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, m_window, [window = m_window] {
                std::fputs("idle\n", stdout);
                std::fflush(stdout);
                window->close();
            });
        }
        return false;
    }

private:
    QWidget *m_window;
};
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(resources);
    // MIRVEL_NO_DIALOGS: scripted runs answer every box with its default button; the
    // texts still go to standard error.
    MessageBoxPresenter presenter;
    if (qEnvironmentVariableIsEmpty("MIRVEL_NO_DIALOGS"))
        Msg::SetPresenter(&presenter);
    ProgRim::Initialize(QCoreApplication::arguments().mid(1));
    // Standard buttons and context menus speak the language of the program's messages.
    if (ProgRim::IsRussianLocale)
        Translations::InstallQt(QStringLiteral("ru"));

    int status = 0;
    if (PrepareStart()) {
        // The name the desktop shows for the program. Not the display name: Qt would append
        // that to every window caption ("Zarnok 3600 — Zarnok").
        QApplication::setApplicationName(QStringLiteral("Zarnok"));
        QGuiApplication::setDesktopFileName(QStringLiteral("Mirvel"));
        TForm1 form;
        TAidForm aidForm;
        THintForm hintForm;
        form.Attach(&aidForm, &hintForm);
        form.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, form.size(),
                                             form.screen()->availableGeometry()));
        if (!qEnvironmentVariableIsEmpty("MIRVEL_QUIT_WHEN_IDLE"))
            new QuitWhenIdle(&form);
        form.show();
        QApplication::exec();
    }
    ProgRim::Finalize();
    Msg::SetPresenter(nullptr);
    return status;
}
