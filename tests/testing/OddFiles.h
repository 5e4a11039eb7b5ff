#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace kestrelane::testing {

// Files that are not regular files, put where a program expects its data: a
// named pipe, a device (reached through a symbolic link to /dev/zero, which
// needs no privilege to make), and a bound Unix socket.
enum class OddFileKind { fifo, device, socket };

struct OddFileCase {
    OddFileKind kind;
    const char* name;
};
// Every kind, named for test traces.
const std::vector<OddFileCase>& oddFileCases();

// Makes a file of `kind` at `path`; it stays until its folder goes away.
void makeOddFile(OddFileKind kind, const std::filesystem::path& path);

// A sparse file of `size` bytes: large on paper, no room taken on disk.
void makeSparseFile(const std::filesystem::path& path, std::uint64_t size);

// A file that no reader of data may read, and how the refusal ends.
struct UnreadableFileCase {
    std::string name;
    std::function<void(const std::filesystem::path&)> make;
    std::string reason; // the end of the refusal's message
    bool fifo = false;  // a reader could wait on it for ever
};
// Every odd file, and a sparse file just over the size limit.
std::vector<UnreadableFileCase> unreadableFileCases();

// How an operation met a file it should refuse at once.
struct Refusal {
    std::string message; // of the Error it threw; "" when it threw none
    bool waited = false; // it had to be freed from a wait on the file
};
// Runs `operation` over the file `c` made at `file`.
Refusal refusalOf(const std::function<void()>& operation, const UnreadableFileCase& c,
                  const std::filesystem::path& file);

// Ends a wait on the FIFO at `fifo` (empty: none) that lasts longer than
// `limit`: from then on, until the value goes away, a writer keeps opening and
// closing it, which gives a reader stuck on it an end of file.
class FifoWaitBreaker {
public:
    explicit FifoWaitBreaker(std::filesystem::path fifo,
                             std::chrono::milliseconds limit = std::chrono::seconds(10));
    FifoWaitBreaker(const FifoWaitBreaker&) = delete;
    FifoWaitBreaker& operator=(const FifoWaitBreaker&) = delete;
    ~FifoWaitBreaker();

    // Whether the limit passed, so that a wait had to be broken.
    bool broke() const { return broke_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> broke_{false};
    std::thread thread_;
};

// Runs `work`. Should it still run after `limit` (stuck opening or reading the
// FIFO at `fifo`, if any), the FIFO is opened for writing and closed, which
// ends such a wait, and the result says so. True when `work` ended by itself
// in time; an exception of `work` is passed on.
bool endsWithoutWaiting(const std::function<void()>& work, const std::filesystem::path& fifo,
                        std::chrono::milliseconds limit = std::chrono::seconds(10));

// What a writer of `destination` killed halfway through leaves behind: its
// temporary file, from a child process killed with SIGKILL mid-write.
void leaveKilledWritersDebris(const std::filesystem::path& destination);

// The permission bits of `path` (0644, 0700), not following a last link.
unsigned permissions(const std::filesystem::path& path);

// Sets the process's umask for the lifetime of the value, then restores it.
class ScopedUmask {
public:
    explicit ScopedUmask(unsigned mask);
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;
    ~ScopedUmask();

private:
    unsigned saved_;
};

} // namespace kestrelane::testing
