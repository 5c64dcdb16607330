#include "RichWriter.h"

#include <QTextBlockFormat>
#include <QTextDocument>
#include <QTextEdit>

RichWriter::RichWriter(QTextEdit *edit) : m_edit(edit), m_cursor(edit->document())
{
    m_format.setForeground(QColor(Qt::black));
}

void RichWriter::Clear()
{
    m_edit->document()->clear();
    m_cursor = QTextCursor(m_edit->document());
    if (m_bulk)
        m_cursor.beginEditBlock();
}

void RichWriter::BeginBulk()
{
    if (m_bulk)
        return;
    m_bulk = true;
    m_edit->setUpdatesEnabled(false);
    m_cursor.beginEditBlock();
}

void RichWriter::EndBulk()
{
    if (!m_bulk)
        return;
    m_bulk = false;
    m_cursor.endEditBlock();
    m_edit->setUpdatesEnabled(true);
}

void RichWriter::SetStyle(bool bold, bool italic, bool strikeOut)
{
    m_format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    m_format.setFontItalic(italic);
    m_format.setFontStrikeOut(strikeOut);
}

void RichWriter::SetColor(const QColor &color)
{
    m_format.setForeground(color);
}

void RichWriter::SetAttributes(const QColor &color, bool bold, bool italic, bool strikeOut)
{
    SetColor(color);
    SetStyle(bold, italic, strikeOut);
}

void RichWriter::SetAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    m_cursor.movePosition(QTextCursor::End);
    QTextBlockFormat block = m_cursor.blockFormat();
    block.setAlignment(alignment);
    m_cursor.setBlockFormat(block);
}

void RichWriter::Append(const QString &text)
{
    m_cursor.movePosition(QTextCursor::End);
    qsizetype start = 0;
    for (;;) {
        const qsizetype nl = text.indexOf(QLatin1Char('\n'), start);
        const QString piece = text.mid(start, nl < 0 ? -1 : nl - start);
        if (!piece.isEmpty())
            m_cursor.insertText(piece, m_format);
        if (nl < 0)
            break;
        QTextBlockFormat block;
        block.setAlignment(m_alignment);
        m_cursor.insertBlock(block, m_format);
        start = nl + 1;
    }
}

void RichWriter::CaretToStart()
{
    QTextCursor c(m_edit->document());
    c.movePosition(QTextCursor::Start);
    m_edit->setTextCursor(c);
}
