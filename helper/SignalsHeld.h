#pragma once

#include <csignal>

namespace kestrelane::helper {

// Holds off, while alive, every signal that would end or stop the helper and
// can be held: SIGINT, SIGTERM, SIGHUP, SIGQUIT, and the stop signals
// SIGTSTP, SIGTTIN and SIGTTOU. One that arrives meanwhile is delivered when
// it ends. (SIGKILL and SIGSTOP cannot be held; what they cut short is
// settled by the next helper.)
class SignalsHeld {
public:
    SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
    ~SignalsHeld();

private:
    sigset_t previous_;
};

} // namespace kestrelane::helper
