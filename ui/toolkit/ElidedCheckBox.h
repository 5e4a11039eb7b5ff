#pragma once

#include "ui/toolkit/CheckBox.h"

namespace kestrelane {

// A check box labelled with a text from data (a domain) that may be longer
// than its row: where the row is too narrow, the label is shortened in the
// middle with "…", so that both its start and its end (a domain's ".co.uk")
// stay in sight, and the whole text becomes its tooltip. The whole text is
// always its accessible name. It asks for the width of the whole text, and
// takes less without complaint.
class ElidedCheckBox : public CheckBox {
    Q_OBJECT

public:
    explicit ElidedCheckBox(QWidget* parent = nullptr);

    // The whole label, shown as typed (no mnemonic).
    void setFullText(const QString& text);
    const QString& fullText() const { return fullText_; }
    // The label as it is drawn at the present width.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int labelWidth() const;
    void updateToolTip();

    QString fullText_;
};

} // namespace kestrelane
