/*
 * Trims each text, drops the empty ones, ends the rest with a full stop unless they end in ".",
 * "!", "?", "…" or ":", then joins them with single spaces. For example, {"Due today", " ",
 * "Done!"} becomes "Due today. Done!".
 */
#include "app/SpokenText.h"

namespace kestrelane {

QString joinedSentences(const QStringList& texts) {
    QStringList sentences;
    for (const QString& text : texts) {
        const QString sentence = text.trimmed();
        if (sentence.isEmpty()) {
            continue;
        }
        const QChar last = sentence.back();
        const bool ended = last == QLatin1Char('.') || last == QLatin1Char('!') ||
                           last == QLatin1Char('?') || last == QChar(0x2026) ||
                           last == QLatin1Char(':');
        sentences << (ended ? sentence : sentence + QLatin1Char('.'));
    }
    return sentences.join(QLatin1Char(' '));
}

} // namespace kestrelane
