#pragma once
// The multi-line box of forms and lists. At a fractional scale (1.5, or a
// font DPI of 144) the text area of a plain text edit is rounded onto the
// pixels of its one-pixel frame and hides its right and bottom edges; the
// box keeps a pixel between them, so that its border shows at every scale.

#include <QPlainTextEdit>

namespace koral {

class MemoEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit MemoEdit(QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void keepBorder();
};

} // namespace koral
