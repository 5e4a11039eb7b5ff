/*
 * Blocks the signals that end or stop the helper for the calling thread while an object lives,
 * keeping the earlier mask so the destructor restores exactly that one.
 */
#include "helper/SignalsHeld.h"

#include <initializer_list>
#include <pthread.h>

namespace kestrelane::helper {

SignalsHeld::SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU}) {
        sigaddset(&held, signal);
    }
    ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

SignalsHeld::~SignalsHeld() {
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

} // namespace kestrelane::helper
