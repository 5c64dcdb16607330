#include "dialogs/HintUnit.h"
#include "environment/ProgRim.h"
#include "exam/MainForm.h"
#include "listwindow/AidUnit.h"
#include "platform/MessageBoxes.h"
#include "startup/MVini.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>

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
        form.show();
        QApplication::exec();
    }
    ProgRim::Finalize();
    Msg::SetPresenter(nullptr);
    return status;
}
