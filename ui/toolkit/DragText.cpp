/*
 * Turns a task id into a drag payload of plain text and back: taskDragData() wraps uuidText() in a
 * new QMimeData, and droppedTaskID() reads a drop's text and passes it to parseUuidText().
 */
#include "ui/toolkit/DragText.h"

#include <QMimeData>

namespace kestrelane {

QString uuidText(const Uuid& id) {
    const auto characters = id.textCharacters();
    return QString::fromLatin1(characters.data(), static_cast<qsizetype>(characters.size()));
}

std::optional<Uuid> parseUuidText(const QString& text) {
    // The length is checked first, so text of any other length never reaches Uuid::parse().
    if (text.size() != 36) {
        return std::nullopt;
    }
    const QByteArray bytes = text.toUtf8();
    return Uuid::parse(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

QMimeData* taskDragData(const Uuid& id) {
    auto* data = new QMimeData;
    data->setText(uuidText(id));
    return data;
}

std::optional<Uuid> droppedTaskID(const QMimeData* data) {
    if (!data || !data->hasText()) {
        return std::nullopt;
    }
    return parseUuidText(data->text());
}

} // namespace kestrelane
