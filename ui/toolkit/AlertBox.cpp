#include "ui/toolkit/AlertBox.h"

#include "ui/toolkit/TextStyle.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace kestrelane {

namespace {

// The width at which `label` shows its text on as few lines as its line
// breaks allow (a label's layout wants a little more than the text's own
// advance), at most `most`.
int unwrappedWidth(const QLabel& label, int most) {
    const QFontMetricsF metrics(label.font());
    qreal widest = 0;
    for (const QString& line : label.text().split(QLatin1Char('\n'))) {
        widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    int width = std::min(static_cast<int>(std::ceil(widest)), most);
    if (!label.wordWrap()) {
        return width;
    }
    const int fewest = label.heightForWidth(QWIDGETSIZE_MAX);
    while (width < most && label.heightForWidth(width) > fewest) {
        ++width;
    }
    return width;
}

} // namespace

void fitAlert(QMessageBox& box) {
    auto* text = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    if (!text) {
        return;
    }
    const bool explained = informative && !box.informativeText().isEmpty();
    // A question or a headline stands out above its explanation; a lone
    // message reads as body text.
    text->setFont(textStyleFont(explained ? TextStyle::headline : TextStyle::body));
    // A comfortable measure for wrapped text: some sixty characters.
    const int measure = text->fontMetrics().averageCharWidth() * 60;
    // The title bar holds the title with the window's buttons beside it, in
    // a bold face of about the application font.
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    const int titleBar = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + 160;
    const int icon = box.iconPixmap().isNull()
                         ? 0
                         : static_cast<int>(box.iconPixmap().deviceIndependentSize().width()) + 24;
    const int titleWidth = std::min(titleBar - icon - 48, measure);
    // A text longer than the measure is left to the box, which wraps it.
    text->setMinimumWidth(0);
    const int textWidth = unwrappedWidth(*text, QWIDGETSIZE_MAX);
    const int textLine = textWidth <= measure ? textWidth : 0;
    if (explained) {
        informative->setMinimumWidth(0);
        informative->setMinimumWidth(
            std::max({unwrappedWidth(*informative, measure), titleWidth, textLine}));
        text->setMinimumWidth(textLine);
    } else if (textLine > 0) {
        text->setMinimumWidth(std::max(textLine, titleWidth));
    }
}

} // namespace kestrelane
