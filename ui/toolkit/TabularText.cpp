#include "TabularText.h"

#include <QPainter>
#include <algorithm>

namespace kestrelane {

namespace {

bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

TabularText::TabularText(const QFont& font) : font_(font), metrics_(font) {
    for (char digit = '0'; digit <= '9'; ++digit) {
        cell_ = std::max(cell_, metrics_.horizontalAdvance(QLatin1Char(digit)));
    }
}

qreal TabularText::advance(const QString& piece) const {
    auto [found, added] = advances_.try_emplace(piece, 0);
    if (added) {
        found->second = metrics_.horizontalAdvance(piece);
    }
    return found->second;
}

template <class Visit>
qreal TabularText::walk(const QString& text, Visit visit) const {
    qreal x = 0;
    qsizetype runStart = 0;
    const auto endRun = [&](qsizetype end) {
        if (end > runStart) {
            const QString run = text.mid(runStart, end - runStart);
            visit(run, x);
            x += advance(run);
        }
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isDigit(text.at(i))) {
            endRun(i);
            const QString digit(text.at(i));
            visit(digit, x + (cell_ - advance(digit)) / 2);
            x += cell_;
            runStart = i + 1;
        }
    }
    endRun(text.size());
    return x;
}

qreal TabularText::width(const QString& text) const {
    return walk(text, [](const QString&, qreal) {});
}

void TabularText::draw(QPainter& painter, const QPointF& origin, const QString& text) const {
    painter.save();
    painter.setFont(font_);
    painter.setLayoutDirection(Qt::LeftToRight);
    walk(text, [&](const QString& piece, qreal x) {
        painter.drawText(QPointF(origin.x() + x, origin.y()), piece);
    });
    painter.restore();
}

} // namespace kestrelane
