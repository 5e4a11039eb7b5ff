/*
 * Routes termination signals through non-blocking socket pairs. The handler counts each signal and
 * writes its number as one byte to the event loop's pair and the watchdog's pair. The event loop
 * drains its pair, records how many signals it has answered and calls onSignal. The watchdog
 * thread polls its own pair and a stop pair. After `grace`, if the answered count still trails the
 * count seen, it calls the unanswered action. Handlers are installed only after both readers
 * exist.
 */
#include "ui/shell/TerminationSignals.h"

#include <QSocketNotifier>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrelane {

namespace {

constexpr std::array<int, 3> handledSignals{SIGTERM, SIGINT, SIGHUP};

// A signal handler has no context of its own: the write ends of the pipes
// and the count of signals are the process-wide state here.
std::atomic<int> signalWriteEnd{-1};
std::atomic<int> watchdogWriteEnd{-1};
std::atomic<long> received{0};
static_assert(std::atomic<long>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "a signal handler may only touch lock-free atomics");
std::array<struct sigaction, handledSignals.size()> previousActions{};

// Saves errno because write may change it under the interrupted code; the count is raised before
// the bytes go out, so any reader woken by a byte sees a count that includes it.
extern "C" void onTerminationSignal(int signal) {
    const int saved = errno;
    received.fetch_add(1);
    const char byte = static_cast<char>(signal);
    for (const std::atomic<int>* end : {&signalWriteEnd, &watchdogWriteEnd}) {
        if (const int fd = end->load(); fd >= 0) {
            [[maybe_unused]] const auto written = write(fd, &byte, 1);
        }
    }
    errno = saved;
}

std::optional<TerminationSignals::Pair> makePair() {
    int fds[2] = {-1, -1};
    // Non-blocking ends keep the handler from stalling on a full buffer and let each reader drain
    // until read fails.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0) {
        return std::nullopt;
    }
    return TerminationSignals::Pair{FileDescriptor(fds[0]), FileDescriptor(fds[1])};
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void()> onSignal,
                                       std::chrono::milliseconds grace, Unanswered unanswered,
                                       QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)), grace_(grace),
      unanswered_(unanswered ? std::move(unanswered) : Unanswered(&endBySignal)) {
    auto toLoop = makePair();
    auto watchdog = makePair();
    auto stop = makePair();
    // If any pair fails, no handler is installed and no watchdog starts; the destructor recognises
    // this case by the empty write end of signals_.
    if (!toLoop || !watchdog || !stop) {
        return;
    }
    signals_ = std::move(*toLoop);
    watchdogPair_ = std::move(*watchdog);
    stop_ = std::move(*stop);
    signalWriteEnd.store(signals_.writeEnd.get());
    watchdogWriteEnd.store(watchdogPair_.writeEnd.get());
    notifier_ = new QSocketNotifier(signals_.readEnd.get(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (read(signals_.readEnd.get(), bytes, sizeof bytes) > 0) {
        }
        {
            const std::lock_guard lock(mutex_);
            // Every signal counted before this drain counts as answered, including signals whose
            // bytes were drained together in one wake.
            answered_ = received.load();
        }
        answeredChanged_.notify_all();
        if (onSignal_) {
            onSignal_();
        }
    });
    watchdog_ = std::thread([this] { watch(); });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls restart instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < handledSignals.size(); ++i) {
        sigaction(handledSignals[i], &action, &previousActions[i]);
    }
}

TerminationSignals::~TerminationSignals() {
    if (!signals_.writeEnd) {
        return;
    }
    // The old handlers come back first, so no handler can write to ends that are about to close.
    for (std::size_t i = 0; i < handledSignals.size(); ++i) {
        sigaction(handledSignals[i], &previousActions[i], nullptr);
    }
    signalWriteEnd.store(-1);
    watchdogWriteEnd.store(-1);
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    answeredChanged_.notify_all();
    const char stop = 0;
    [[maybe_unused]] const auto written = write(stop_.writeEnd.get(), &stop, 1);
    watchdog_.join();
    // Before the descriptors it watches close.
    delete notifier_;
}

void TerminationSignals::watch() {
    std::array<pollfd, 2> watched{
        {{watchdogPair_.readEnd.get(), POLLIN, 0}, {stop_.readEnd.get(), POLLIN, 0}}};
    for (;;) {
        // Waits without a timeout; an interrupting signal only repeats the poll.
        if (poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (watched[1].revents != 0) {
            return;
        }
        char bytes[16];
        int signal = 0;
        // Only the last byte is kept: with two signals queued, the later one is reported. A signal
        // of zero means nothing was read.
        for (ssize_t count; (count = read(watchdogPair_.readEnd.get(), bytes, sizeof bytes)) > 0;) {
            signal = static_cast<unsigned char>(bytes[count - 1]);
        }
        if (signal == 0) {
            continue;
        }
        // Every signal so far is the event loop's to take up.
        const long due = received.load();
        std::unique_lock lock(mutex_);
        // Returns early once the event loop has answered everything counted, or when the
        // destructor is stopping.
        answeredChanged_.wait_for(lock, grace_, [&] { return answered_ >= due || stopping_; });
        if (stopping_) {
            return;
        }
        if (answered_ < due) {
            lock.unlock();
            unanswered_(signal);
        }
    }
}

void TerminationSignals::endBySignal(int signal) {
    std::fprintf(stderr,
                 "kestrelane: the window did not take up signal %d (%s) in time; ending now.\n",
                 signal, strsignal(signal));
    std::fflush(stderr);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    // Reached only if raise returned; 128 plus the signal is the shell's status for it, 143 for
    // SIGTERM.
    _exit(128 + signal);
}

} // namespace kestrelane
