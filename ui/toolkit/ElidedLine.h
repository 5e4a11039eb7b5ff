#pragma once

#include <QFontMetrics>
#include <QString>

namespace kestrelane {

// `text` on one line at most `width` wide in `metrics`' font, shortened with
// "…" where it is wider: at its end (Qt::ElideRight), or in its middle, so
// that both its start and its end stay in sight (Qt::ElideMiddle, for a
// domain's ".co.uk"), as QFontMetrics::elidedText() shortens it. Only the
// ends of the text that can show are measured, so the cost does not grow
// with its length (a domain or a title of 200,000 characters from data).
QString elidedLine(const QString& text, const QFontMetrics& metrics, int width,
                   Qt::TextElideMode mode);

} // namespace kestrelane
