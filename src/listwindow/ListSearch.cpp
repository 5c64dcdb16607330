#include "ListSearch.h"

#include "platform/Vcl.h"

#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace {

void removeRange(QTextCursor &edit, int from, int to)
{
    if (to <= from)
        return;
    edit.setPosition(from);
    edit.setPosition(to, QTextCursor::KeepAnchor);
    edit.removeSelectedText();
}

// Narrows by one term; false when it does not occur.
bool narrowBy(QTextDocument &doc, const QString &term, QTextDocument::FindFlags flags,
              const std::function<bool()> &keepGoing, bool &stopped)
{
    QTextCharFormat red;
    red.setForeground(Vcl::clRed);
    QTextCursor edit(&doc);
    QTextBlock kept;  // the last line marked to stay
    int keptEnd = 0; // where the text after it starts (the start of the text before any)
    int from = 0;
    bool any = false;
    for (;;) {
        if (!keepGoing()) {
            stopped = true;
            return any;
        }
        QTextCursor hit = doc.find(term, from, flags);
        if (hit.isNull())
            break;
        any = true;
        hit.mergeCharFormat(red);
        const QTextBlock line = doc.findBlock(hit.selectionStart());
        if (line != kept) {
            // Whole lines between the last kept line and this one go in one deletion.
            removeRange(edit, keptEnd, line.position());
            kept = line;
            keptEnd = line.position() + line.length();
        }
        from = hit.selectionEnd();
    }
    if (any) {
        edit.setPosition(keptEnd);
        edit.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        edit.removeSelectedText();
    }
    return any;
}

} // namespace

namespace ListSearch {

Outcome Narrow(QTextDocument &doc, const QStringList &terms, bool wholeWords,
               const std::function<bool()> &keepGoing)
{
    Outcome out;
    const QTextDocument::FindFlags flags =
        wholeWords ? QTextDocument::FindWholeWords : QTextDocument::FindFlags();
    for (qsizetype i = 0; i < terms.size(); ++i) {
        const bool found = narrowBy(doc, terms[i], flags, keepGoing, out.stopped);
        if (i == 0)
            out.firstTermFound = found;
        if (!found || out.stopped)
            break;
    }
    return out;
}

void WriteNoMatch(QTextDocument &doc, const QString &key, bool wholePhrase)
{
    QTextCursor c(&doc);
    c.select(QTextCursor::Document);
    c.removeSelectedText();
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    c.setBlockFormat(centred);
    QTextCharFormat black;
    black.setFontWeight(QFont::Bold);
    black.setForeground(Vcl::clBlack);
    QTextCharFormat red = black;
    red.setForeground(Vcl::clRed);
    c.setBlockCharFormat(black);
    c.insertText(QStringLiteral("Нет фраз, содержащих \""), black);
    c.insertText(key, red);
    c.insertText(QStringLiteral("\""), black);
    if (wholePhrase)
        c.insertText(QStringLiteral(" целиком"), black);
}

} // namespace ListSearch
