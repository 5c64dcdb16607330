#pragma once

#include <QColor>
#include <QTextCharFormat>
#include <QTextCursor>

class QTextEdit;

// Appends text to a rich-text control at its end, with the insertion attributes set just
// before, as the protocol and the list are written. A bulk update keeps the control from
// repainting and joins the edits into one until it ends.
class RichWriter final
{
public:
    explicit RichWriter(QTextEdit *edit);

    void Clear();
    void BeginBulk();
    void EndBulk();
    bool InBulk() const { return m_bulk; }

    // Insertion attributes, kept until changed.
    void SetStyle(bool bold, bool italic = false, bool strikeOut = false);
    void SetColor(const QColor &color);
    // Sets both the style and the colour of the insertion attributes.
    void SetAttributes(const QColor &color, bool bold, bool italic = false, bool strikeOut = false);
    // Alignment of the paragraph at the insertion point and of those that follow.
    void SetAlignment(Qt::Alignment alignment);
    // "\n" starts a new paragraph.
    void Append(const QString &text);
    // Caret to the start of the text, nothing selected.
    void CaretToStart();

    const QTextCharFormat &Format() const { return m_format; }

private:
    QTextEdit *m_edit;
    QTextCursor m_cursor;
    QTextCharFormat m_format;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_bulk = false;
};
