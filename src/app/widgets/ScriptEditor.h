// The logic script's editor: plain text in a fixed-width font with the line
// numbers in a gutter at its left, and one line that can be marked as the
// one with an error (its background and a mark in the gutter).
#pragma once

#include <QPlainTextEdit>

namespace dm::app {

class ScriptEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ScriptEditor(QWidget* parent = nullptr);

    // Marks line `line` (from 1); 0 takes the mark away.
    void setErrorLine(int line);
    int errorLine() const { return errorLine_; }

    // Replaces the text as one change, keeping the cursor and the scrolled
    // position where they were as far as the new text allows.
    void replaceText(const QString& text);

    int gutterWidth() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Gutter;
    void paintGutter(QPaintEvent* event);
    void updateGutterWidth();
    void updateGutter(const QRect& rect, int dy);
    void showErrorLine();

    Gutter* gutter_ = nullptr;
    int errorLine_ = 0;
};

} // namespace dm::app
