#pragma once

#include "core/support/Uuid.h"

#include <QString>
#include <optional>

class QMimeData;

namespace kestrelane {

// The drag payload of a task: one plain-text item holding the task's id as
// UUID text (hyphenated, upper case).

// The payload text of `id`: 36 characters, upper case.
QString uuidText(const Uuid& id);
// The UUID of exactly that 36-character hyphenated form (either case); none
// for any other text (surrounding blanks, braces, missing hyphens).
std::optional<Uuid> parseUuidText(const QString& text);

// A new drag payload carrying `id` (the caller's drag takes ownership).
QMimeData* taskDragData(const Uuid& id);
// The task id of a drop: the dropped plain text, parsed strictly; none when
// there is no text or it is not a UUID.
std::optional<Uuid> droppedTaskID(const QMimeData* data);

} // namespace kestrelane
