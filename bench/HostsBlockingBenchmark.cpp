// Starting and ending blocking beside a large hosts file: the engine's whole
// transaction (read, compute, the two work files, the helper's checks and
// write, verification) over a generated published-style block list, with the
// root helper's own code run in this process on a temporary hosts file. Next
// to it, the bare I/O of replacing that file once, measured in the same run.

#include "core/blocking/DomainRules.h"
#include "core/blocking/HostsBlockingEngine.h"
#include "core/blocking/HostsDocument.h"
#include "core/support/Files.h"
#include "helper/HostsHelper.h"
#include "tests/helper/InProcessHelperRunner.h"
#include "tests/testing/PublishedHostsList.h"
#include "tests/testing/TemporaryDirectory.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace kestrelane::bench {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void die(const std::string& what) {
    std::cerr << "HostsBlockingBenchmark: " << what << '\n';
    std::exit(1);
}

// A group as people make them: a dozen sites, each with its "www." form.
const std::vector<std::string>& blockedHosts() {
    static const std::vector<std::string> hosts = DomainRules::expandedHosts(
        {"facebook.com", "instagram.com", "twitter.com", "x.com", "reddit.com", "youtube.com",
         "tiktok.com", "news.ycombinator.com", "netflix.com", "twitch.tv", "linkedin.com",
         "pinterest.com"});
    return hosts;
}

// A temporary hosts file holding a published list of `lines` lines, with an
// engine over it whose runner runs the helper's code on that file.
class Stage {
public:
    explicit Stage(std::size_t lines)
        : list_(testing::publishedHostsList(lines)), hosts_(dir_ / "hosts"),
          backups_(dir_ / "data" / "Backups"),
          runner_(std::make_shared<testing::InProcessHelperRunner>()),
          engine_(hosts_, backups_, runner_) {
        testing::writeTextFile(hosts_, list_);
        // The figures are worth nothing unless both ways keep the file.
        engine_.apply(blockedHosts());
        engine_.remove();
        if (readFile(hosts_) != list_ || runner_->calls() != 2) {
            die("blocking did not keep the list byte for byte");
        }
        clearBackups();
    }

    HostsBlockingEngine& engine() { return engine_; }
    const fs::path& hostsFile() const { return hosts_; }
    const std::string& list() const { return list_; }
    fs::path scratch() const { return dir_ / "scratch"; }

    // Every transaction keeps a backup of the text it replaced; the runs
    // leave none of them piling up.
    void clearBackups() const { fs::remove_all(backups_); }

private:
    testing::TemporaryDirectory dir_;
    std::string list_;
    fs::path hosts_;
    fs::path backups_;
    std::shared_ptr<testing::InProcessHelperRunner> runner_;
    HostsBlockingEngine engine_;
};

Stage& stage(std::size_t lines) {
    static std::map<std::size_t, std::unique_ptr<Stage>> stages;
    auto& found = stages[lines];
    if (!found) {
        found = std::make_unique<Stage>(lines);
    }
    return *found;
}

void countBytes(benchmark::State& state, const Stage& stage) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(stage.list().size()));
}

// The floor: read the hosts file, write its bytes to a new file beside it,
// flush it, rename it over the file and flush the folder; plain system calls.
void BareIO(benchmark::State& state) {
    Stage& s = stage(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        const std::string text = readFile(s.hostsFile());
        const int fd = ::open(s.scratch().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
            ::fsync(fd) != 0 || ::close(fd) != 0 ||
            ::rename(s.scratch().c_str(), s.hostsFile().c_str()) != 0) {
            die("bare I/O failed");
        }
        const int folder = ::open(s.hostsFile().parent_path().c_str(), O_RDONLY | O_DIRECTORY);
        ::fsync(folder);
        ::close(folder);
    }
    countBytes(state, s);
}

// "Start Blocking": the block written beside the list and verified.
void StartBlocking(benchmark::State& state) {
    Stage& s = stage(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        s.engine().apply(blockedHosts());
        state.PauseTiming();
        s.engine().remove();
        s.clearBackups();
        state.ResumeTiming();
    }
    countBytes(state, s);
}

// The end of a session: the block taken out again.
void EndBlocking(benchmark::State& state) {
    Stage& s = stage(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        s.engine().apply(blockedHosts());
        s.clearBackups();
        state.ResumeTiming();
        s.engine().remove();
    }
    countBytes(state, s);
}

// The helper's part that grows with the file, in memory: the new text checked
// against the current one (the block's lines, the expected text rebuilt and
// compared).
void HelperCheck(benchmark::State& state) {
    Stage& s = stage(static_cast<std::size_t>(state.range(0)));
    const HostsDocument current(s.list());
    const HostsDocument applied(current.applying(blockedHosts()));
    for (auto _ : state) {
        helper::validateReplacement(current, applied, "hosts");
    }
    countBytes(state, s);
}

// 150,000 lines (about 5 MB) is a large published list; 1,500,000 lines
// (about 51 MB, near the 64 MiB limit) shows that the cost grows in step
// with the file.
void sizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(150'000)->Arg(1'500'000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BareIO)->Apply(sizes);
BENCHMARK(StartBlocking)->Apply(sizes);
BENCHMARK(EndBlocking)->Apply(sizes);
BENCHMARK(HelperCheck)->Apply(sizes);

} // namespace
} // namespace kestrelane::bench

BENCHMARK_MAIN();
