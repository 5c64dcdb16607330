#include "AidUnit.h"

#include "listwindow/RichWriter.h"

#include <QTextEdit>
#include <QVBoxLayout>
// Placeholder until the list window lands.
TAidForm::TAidForm(QWidget *parent) : QDialog(parent)
{
    AidRichEdit = new QTextEdit(this);
    m_writer = new RichWriter(AidRichEdit);
}
TAidForm::~TAidForm() { delete m_writer; }
void TAidForm::ShowList(ListHost &, const ListFacts &) {}
void TAidForm::ReleaseSavedList() {}
