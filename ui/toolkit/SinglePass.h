#pragma once

namespace kestrelane {

// Runs one pass of some work at a time. A request made while a pass runs (a
// pass that hides the focused widget moves the focus on, which may scroll the
// page and ask for the pass again) is run after it, not in the middle of it;
// a few passes at most, so that requests that keep coming cannot loop.
class SinglePass {
public:
    template <class Pass>
    void run(Pass pass) {
        if (running_) {
            again_ = true;
            return;
        }
        running_ = true;
        for (int passes = 0; passes < maximumPasses; ++passes) {
            again_ = false;
            pass();
            if (!again_) {
                break;
            }
        }
        running_ = false;
    }

private:
    static constexpr int maximumPasses = 3;
    bool running_ = false;
    bool again_ = false;
};

} // namespace kestrelane
