#pragma once

#include "Label.h"

namespace kestrelane {

// A label of at most a given number of lines: the text wraps at word
// boundaries (or anywhere within a word too long for a line), and when it
// needs more lines the last one shown ends in "…". Line breaks in the text
// are kept. The whole text stays the label's text, so assistive technology
// reads all of it.
class ClampedLabel : public Label {
    Q_OBJECT

public:
    ClampedLabel(const QString& text, TextStyle style, int maximumLines, QWidget* parent = nullptr);

    int maximumLines() const { return maximumLines_; }

    // The lines `text` takes in `font` at `width`: from 1 to `maximumLines`.
    static int lineCount(const QString& text, const QFont& font, int width, int maximumLines);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int maximumLines_;
};

} // namespace kestrelane
