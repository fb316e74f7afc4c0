/*
 * Implements the script editor on top of QPlainTextEdit. A Gutter child widget sits in the left
 * viewport margin and delegates painting to paintGutter, which numbers the visible blocks and
 * marks errorLine_. The margin width follows the block count through blockCountChanged, and
 * scrolling or repainting the text is mirrored in the gutter through updateRequest. The error line
 * is marked twice: in the text as an extra selection (showErrorLine) and in the gutter.
 */
#include "app/widgets/ScriptEditor.h"

#include <QFontDatabase>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>

#include <algorithm>

namespace dm::app {

namespace {

QColor errorBackground() { return QColor(255, 220, 220); }
QColor errorMark() { return QColor(200, 30, 30); }

} // namespace

// It holds no state of its own; its width and its painting come from the editor.
class ScriptEditor::Gutter : public QWidget {
public:
    explicit Gutter(ScriptEditor* editor) : QWidget(editor), editor_(editor) {}
    QSize sizeHint() const override { return {editor_->gutterWidth(), 0}; }

protected:
    void paintEvent(QPaintEvent* event) override { editor_->paintGutter(event); }

private:
    ScriptEditor* editor_;
};

ScriptEditor::ScriptEditor(QWidget* parent)
    : QPlainTextEdit(parent)
    , gutter_(new Gutter(this))
{
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab inserts a tab character instead of moving the focus.
    setTabChangesFocus(false);
    connect(this, &QPlainTextEdit::blockCountChanged, this, &ScriptEditor::updateGutterWidth);
    connect(this, &QPlainTextEdit::updateRequest, this, &ScriptEditor::updateGutter);
    // Sets the margin once before any block count change has been signalled.
    updateGutterWidth();
}

int ScriptEditor::gutterWidth() const
{
    int digits = 1;
    // Counts digits of the block count: 1234 lines give 4.
    for (int n = std::max(1, blockCount()); n >= 10; n /= 10)
        ++digits;
    // Room for the error mark before the numbers.
    const int mark = fontMetrics().height() / 2 + 4;
    // At least two digit widths. With a 16-pixel font height and 8-pixel digits, 1234 lines give
    // 12 + 8 * 4 + 6 = 50 pixels.
    return mark + fontMetrics().horizontalAdvance(QLatin1Char('9')) * std::max(digits, 2) + 6;
}

void ScriptEditor::updateGutterWidth() { setViewportMargins(gutterWidth(), 0, 0, 0); }

void ScriptEditor::updateGutter(const QRect& rect, int dy)
{
    // A scroll moves the gutter's pixels by the same amount; otherwise only the strip beside the
    // updated rectangle is repainted.
    if (dy != 0)
        gutter_->scroll(0, dy);
    else
        gutter_->update(0, rect.y(), gutter_->width(), rect.height());
    // A repaint of the whole viewport is also the moment to recheck the margin width.
    if (rect.contains(viewport()->rect()))
        updateGutterWidth();
}

void ScriptEditor::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    const QRect r = contentsRect();
    // The gutter is placed over the left margin that updateGutterWidth reserved, at the same
    // width.
    gutter_->setGeometry(QRect(r.left(), r.top(), gutterWidth(), r.height()));
}

void ScriptEditor::paintGutter(QPaintEvent* event)
{
    QPainter p(gutter_);
    p.fillRect(event->rect(), palette().color(QPalette::AlternateBase));
    const int markSize = fontMetrics().height() / 2;
    QTextBlock block = firstVisibleBlock();
    int number = block.blockNumber() + 1;
    // Block positions come from the document layout shifted by the scroll offset, so top is the
    // block's y in gutter coordinates.
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    int bottom = top + qRound(blockBoundingRect(block).height());
    // Walks blocks down from the first visible one and stops once a block starts below the area to
    // repaint.
    while (block.isValid() && top <= event->rect().bottom()) {
        if (block.isVisible() && bottom >= event->rect().top()) {
            // Block numbers are 0-based and number is 1-based, matching errorLine_.
            if (number == errorLine_) {
                p.fillRect(0, top, gutter_->width(), bottom - top, errorBackground());
                p.setPen(Qt::NoPen);
                p.setBrush(errorMark());
                p.drawEllipse(2, top + (bottom - top - markSize) / 2, markSize, markSize);
            }
            p.setPen(number == errorLine_ ? errorMark() : palette().color(QPalette::PlaceholderText));
            p.drawText(0, top, gutter_->width() - 4, fontMetrics().height(), Qt::AlignRight, QString::number(number));
        }
        block = block.next();
        top = bottom;
        bottom = top + qRound(blockBoundingRect(block).height());
        ++number;
    }
}

void ScriptEditor::setErrorLine(int line)
{
    // Setting the same line again does nothing, so no repaint happens.
    if (line == errorLine_)
        return;
    errorLine_ = line;
    showErrorLine();
    gutter_->update();
}

void ScriptEditor::showErrorLine()
{
    QList<QTextEdit::ExtraSelection> marks;
    // A line of 0, or past the last block, gives an invalid block, and the empty list then clears
    // the mark.
    const QTextBlock block = errorLine_ > 0 ? document()->findBlockByNumber(errorLine_ - 1) : QTextBlock();
    if (block.isValid()) {
        QTextEdit::ExtraSelection mark;
        mark.format.setBackground(errorBackground());
        mark.format.setProperty(QTextFormat::FullWidthSelection, true);
        mark.cursor = QTextCursor(block);
        marks.append(mark);
    }
    setExtraSelections(marks);
}

void ScriptEditor::replaceText(const QString& text)
{
    const int position = textCursor().position();
    const int anchor = textCursor().anchor();
    const int vertical = verticalScrollBar()->value();
    const int horizontal = horizontalScrollBar()->value();
    // setPlainText moves the cursor to the start and resets the scroll bars, so both were saved
    // above and are put back below.
    setPlainText(text);
    // characterCount includes the final paragraph separator, so end is the last valid cursor
    // position.
    const int end = static_cast<int>(document()->characterCount()) - 1;
    QTextCursor c(document());
    // Setting the anchor first and then the position with KeepAnchor restores a selection as well
    // as the cursor, clamped to the new text.
    c.setPosition(std::clamp(anchor, 0, end));
    c.setPosition(std::clamp(position, 0, end), QTextCursor::KeepAnchor);
    setTextCursor(c);
    verticalScrollBar()->setValue(vertical);
    horizontalScrollBar()->setValue(horizontal);
    // The old extra selection belonged to the replaced text, so the error mark is placed again in
    // the new one.
    showErrorLine();
}

} // namespace dm::app
