#pragma once

#include <QString>
#include <QStringList>

namespace kestrelane {

// Texts read one after the other as sentences (a card's accessible name):
// joined with a space, each ended with a full stop unless it ends in a
// punctuation mark of its own; empty texts are left out.
QString joinedSentences(const QStringList& texts);

} // namespace kestrelane
