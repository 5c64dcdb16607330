#pragma once

#include <QString>

class QTextDocument;
class QWidget;
class TAidForm;

// Keeping the exam protocol beyond the window: saving it as an HTML page or a PDF document,
// and printing it. Offered in the list window's popup menu in protocol mode only.
namespace ProtocolKeep {

enum class Format { Html, Pdf };

// The format a file name asks for by its suffix (".html", ".htm", ".pdf", any letter case);
// fallback for any other name.
Format FormatOf(const QString &file, Format fallback);
// Writes the document to file in the format. False, with a reason in *error, when the file
// could not be written.
bool Save(const QTextDocument &document, const QString &file, Format format,
          QString *error = nullptr);

// Asks for a file name (the dialog goes through Vcl::ExecModal) and saves the document there;
// a failure is told to the user. False when nothing was saved.
bool SaveWithDialog(const QTextDocument &document, QWidget *parent);
// Asks for a printer (through Vcl::ExecModal) and prints the document on it.
bool PrintWithDialog(const QTextDocument &document, QWidget *parent);

// Adds "Сохранить протокол…" and "Печать…" to the window's popup menu, shown only while the
// window is in protocol mode (its search row hidden). In list mode the menu is as it was.
void Attach(TAidForm &form);

} // namespace ProtocolKeep
