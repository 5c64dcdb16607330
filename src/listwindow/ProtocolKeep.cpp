#include "ProtocolKeep.h"

#include "core/Clock.h"
#include "environment/ProgRim.h"
#include "listwindow/AidUnit.h"
#include "platform/Vcl.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <QTextEdit>

namespace ProtocolKeep {

namespace {

const QString kHtmlFilter = QStringLiteral("Страница HTML (*.html *.htm)");
const QString kPdfFilter = QStringLiteral("Документ PDF (*.pdf)");
// The protocol's fonts are given in pixels; pages laid out at screen resolution keep their size.
constexpr int kPageDpi = 96;

QString defaultFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

} // namespace

Format FormatOf(const QString &file, Format fallback)
{
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (suffix == QLatin1String("pdf"))
        return Format::Pdf;
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
        return Format::Html;
    return fallback;
}

bool Save(const QTextDocument &document, const QString &file, Format format, QString *error)
{
    if (format == Format::Html) {
        QTextDocumentWriter writer(file, "html");
        if (writer.write(&document))
            return true;
        if (error)
            *error = writer.device() ? writer.device()->errorString() : QString();
        return false;
    }
    QPdfWriter writer(file);
    writer.setResolution(kPageDpi);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setTitle(QStringLiteral("Протокол экзамена"));
    writer.setCreator(ProgRim::EngName + QLatin1Char(' ') + ProgRim::TaskCountText);
    document.print(&writer);
    // QPdfWriter reports no errors; a file that is not there or empty is the failure.
    if (QFileInfo(file).size() > 0)
        return true;
    if (error)
        *error = QStringLiteral("no file written");
    return false;
}

bool SaveWithDialog(const QTextDocument &document, QWidget *parent)
{
    const QString name = QStringLiteral("Протокол %1.html")
                             .arg(Clock::Now().toString(QStringLiteral("yyyy-MM-dd HH-mm")));
    QFileDialog dialog(parent, QStringLiteral("Сохранить протокол"),
                       QDir(defaultFolder()).filePath(name),
                       kHtmlFilter + QStringLiteral(";;") + kPdfFilter);
    dialog.setObjectName(QStringLiteral("SaveProtocolDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("html"));
    // The name shown follows the kind chosen.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString &f) {
        const bool pdf = f == kPdfFilter;
        dialog.setDefaultSuffix(pdf ? QStringLiteral("pdf") : QStringLiteral("html"));
        if (auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            edit && !edit->text().isEmpty())
            edit->setText(QFileInfo(edit->text()).completeBaseName() +
                          (pdf ? QStringLiteral(".pdf") : QStringLiteral(".html")));
    });
    if (Vcl::ExecModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QString file = dialog.selectedFiles().constFirst();
    const Format format =
        FormatOf(file, dialog.selectedNameFilter() == kPdfFilter ? Format::Pdf : Format::Html);
    QString reason;
    if (Save(document, file, format, &reason))
        return true;
    ProgRim::LangMessage(
        QStringLiteral("The protocol could not be saved as %1: %2").arg(file, reason),
        QStringLiteral("Не удалось сохранить протокол в файл %1: %2").arg(file, reason));
    return false;
}

bool PrintWithDialog(const QTextDocument &document, QWidget *parent)
{
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setDocName(QStringLiteral("Протокол экзамена"));
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintProtocolDialog"));
    dialog.setWindowTitle(QStringLiteral("Печать протокола"));
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    if (Vcl::ExecModal(dialog) != QDialog::Accepted)
        return false;
    document.print(&printer);
    return true;
}

void Attach(TAidForm &form)
{
    QTextEdit *edit = form.AidRichEdit;
    QMenu *menu = form.AidPopupMenu;
    QAction *separator = menu->addSeparator();
    QAction *save = menu->addAction(QStringLiteral("Сохранить протокол…"));
    save->setObjectName(QStringLiteral("SaveProtocol"));
    QAction *print = menu->addAction(QStringLiteral("Печать…"));
    print->setObjectName(QStringLiteral("PrintProtocol"));
    // The document as shown when the item is chosen.
    QObject::connect(save, &QAction::triggered, &form,
                     [&form, edit] { SaveWithDialog(*edit->document(), &form); });
    QObject::connect(print, &QAction::triggered, &form,
                     [&form, edit] { PrintWithDialog(*edit->document(), &form); });
    QObject::connect(menu, &QMenu::aboutToShow, &form, [&form, menu, separator, save, print] {
        const bool protocol = form.KeyEdit->isHidden();
        separator->setVisible(protocol && menu->actions().constFirst() != separator);
        save->setVisible(protocol);
        print->setVisible(protocol);
    });
}

} // namespace ProtocolKeep
