#pragma once

#include "AppModel.h"
#include "DateText.h"
#include "FilePicker.h"

namespace kestrelane {

// What every page and editor receives besides the model: the shared services
// that tests replace. It outlives every view built with it.
struct ViewContext {
    // The save and open panels (a fake in tests).
    FilePicker& filePicker;
};

// Dates written with named fields in the model's locale and calendar
// ("Monday, December 14", skeleton "EEEEMMMMd"); see DateText. The model's
// own, shared by every page, so that each format is prepared once.
inline const DateText& dateTextOf(const AppModel& model) {
    return model.dateText();
}

} // namespace kestrelane
