#pragma once

#include "ui/toolkit/FilePicker.h"

namespace kestrelane {

// What every page and editor receives besides the model: the shared services
// that tests replace. It outlives every view built with it.
struct ViewContext {
    // The save and open panels (a fake in tests).
    FilePicker& filePicker;
};

} // namespace kestrelane
