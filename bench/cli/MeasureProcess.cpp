// kestrelane-measure-process PROGRAM [ARGUMENT...]
//
// Runs PROGRAM with this process's standard input and output, waits for it,
// and writes one line to standard error: its wall time in nanoseconds (from
// just before the fork to the end of the wait), its peak resident memory in
// bytes, its exit status, and the processor time it used in nanoseconds (user
// and system: what a busy machine inflates far less than the wall time). Because this launcher is
// small, the child's peak memory is its own: a child forked from a large process (the Python
// script) would count that process's memory too.
//
// Only POSIX and the standard library, so that the benchmark script can also
// compile it on its own.

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kestrelane-measure-process PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    timespec started{};
    ::clock_gettime(CLOCK_MONOTONIC, &started);
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("kestrelane-measure-process: fork");
        return 2;
    }
    if (child == 0) {
        ::execv(argv[1], argv + 1);
        std::perror("kestrelane-measure-process: exec");
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    while (::wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            std::perror("kestrelane-measure-process: wait");
            return 2;
        }
    }
    timespec ended{};
    ::clock_gettime(CLOCK_MONOTONIC, &ended);
    const long long nanoseconds =
        (ended.tv_sec - started.tv_sec) * 1'000'000'000LL + (ended.tv_nsec - started.tv_nsec);
    const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    const auto nanosecondsOf = [](const timeval& time) {
        return static_cast<long long>(time.tv_sec) * 1'000'000'000LL +
               static_cast<long long>(time.tv_usec) * 1000LL;
    };
    // ru_maxrss is in kilobytes on Linux.
    std::fprintf(stderr, "%lld %lld %d %lld\n", nanoseconds,
                 static_cast<long long>(usage.ru_maxrss) * 1024, exitStatus,
                 nanosecondsOf(usage.ru_utime) + nanosecondsOf(usage.ru_stime));
    return 0;
}
