// Reading and writing a large state document: every step of a save and load,
// next to the bare file I/O of the same bytes measured in the same run.

#include "bench/StateGenerator.h"
#include "core/model/FocusTask.h"
#include "core/model/PersistedState.h"
#include "core/store/LocalStore.h"
#include "core/store/TaskStore.h"
#include "core/support/ContentHash.h"
#include "core/support/Files.h"
#include "core/support/JsonReader.h"
#include "core/support/JsonWriter.h"
#include "core/support/Memory.h"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kestrelane::bench {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t taskCount = 10'000;
constexpr std::size_t eventCount = 100'000;
constexpr std::uint64_t seed = 2026;

[[noreturn]] void die(const std::string& what) {
    std::cerr << "StateDocumentBenchmark: " << what << '\n';
    std::exit(1);
}

// The generated document, its text and a copy of it on disk, made once.
class Corpus {
public:
    Corpus() {
        std::string pattern = (fs::temp_directory_path() / "kestrelane-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            die("cannot create a temporary folder: " + std::string(std::strerror(errno)));
        }
        folder_ = pattern;
        state_ = StateGenerator(seed).generate({taskCount, eventCount});
        text_ = stateDocumentText(state_);
        writeStateDocument(state_, stateFile());
        // The generator's output must survive a round trip unchanged, or the
        // figures below would be measuring the wrong document.
        const PersistedState read = PersistedState::fromJSON(text_);
        if (!(read == state_) || stateDocumentText(read) != text_) {
            die("the generated document does not round-trip");
        }
        for (const FocusTask& task : state_.tasks) {
            task.validate();
        }
    }
    ~Corpus() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    const PersistedState& state() const { return state_; }
    const std::string& text() const { return text_; }
    const fs::path& folder() const { return folder_; }
    fs::path stateFile() const { return folder_ / "state.json"; }
    fs::path scratchFile() const { return folder_ / "scratch.json"; }

private:
    fs::path folder_;
    PersistedState state_;
    std::string text_;
};

Corpus& corpus() {
    static Corpus instance;
    return instance;
}

void countBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(corpus().text().size()));
}

void validateTasks(const PersistedState& state) {
    for (const FocusTask& task : state.tasks) {
        task.validate();
    }
}

// What every save writes: the pretty document streamed through an atomic file.
void saveTo(const PersistedState& state, const fs::path& path) {
    AtomicFileWriter file(path);
    json::Writer writer([&](std::string_view chunk) { file.write(chunk); },
                        json::Writer::Style::pretty);
    write(writer, state);
    writer.finish();
    file.commit();
}

void check(bool ok, const char* what) {
    if (!ok) {
        die(std::string(what) + ": " + std::strerror(errno));
    }
}

// The floor: read the file into fresh memory, write the bytes to a temporary
// file, flush it, rename it over the destination, flush the folder. Plain
// system calls, no parsing, no formatting.
void BareIO(benchmark::State& state) {
    const fs::path source = corpus().stateFile();
    const fs::path destination = corpus().scratchFile();
    const fs::path temporary = corpus().folder() / "scratch.json.tmp";
    for (auto _ : state) {
        const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
        check(in >= 0, "open");
        struct stat info {};
        check(::fstat(in, &info) == 0, "fstat");
        const auto size = static_cast<std::size_t>(info.st_size);
        void* memory =
            ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        check(memory != MAP_FAILED, "mmap");
        ::madvise(memory, size, MADV_HUGEPAGE);
        char* bytes = static_cast<char*>(memory);
        for (std::size_t done = 0; done < size;) {
            const ssize_t count = ::read(in, bytes + done, size - done);
            check(count > 0, "read");
            done += static_cast<std::size_t>(count);
        }
        ::close(in);
        const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        check(out >= 0, "open");
        for (std::size_t done = 0; done < size;) {
            const ssize_t count = ::write(out, bytes + done, size - done);
            check(count > 0, "write");
            done += static_cast<std::size_t>(count);
        }
        check(::fsync(out) == 0, "fsync");
        ::close(out);
        check(::rename(temporary.c_str(), destination.c_str()) == 0, "rename");
        const int dir = ::open(corpus().folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::fsync(dir);
        ::close(dir);
        ::munmap(memory, size);
    }
    countBytes(state);
}

// The document's text in memory with the padding the parser reads past its end.
class PaddedText {
public:
    explicit PaddedText(const std::string& text) : bytes_(text.size() + json::padding, ' ') {
        std::memcpy(bytes_.data(), text.data(), text.size());
        size_ = text.size();
    }
    operator std::string_view() const { return {bytes_.data(), size_}; }

private:
    std::vector<char> bytes_;
    std::size_t size_ = 0;
};

// Text in memory to records, read in one pass with a reader of its own (as
// every load makes): the JSON parse and the strict reading.
PersistedState readRecords(std::string_view paddedText) {
    PersistedState records;
    json::StreamReader().readPadded(
        paddedText, [&](json::Cursor& root) { records = PersistedState::fromJSON(root); });
    return records;
}

// The file into memory, padded for the parser: into one buffer advised for
// huge pages, as the local store reads it.
void ReadFile(benchmark::State& state) {
    for (auto _ : state) {
        auto bytes = readFilePadded(corpus().stateFile(), json::padding);
        benchmark::DoNotOptimize(bytes.data());
    }
    countBytes(state);
}

// Text already in memory checked as JSON in one pass, every value read but
// no record made.
void ParseJson(benchmark::State& state) {
    const PaddedText text(corpus().text());
    for (auto _ : state) {
        json::StreamReader().readPadded(text, [](json::Cursor& root) { root.skip(); });
    }
    countBytes(state);
}

// Text already in memory to records: the JSON parse and the strict reading.
void ParseIntoRecords(benchmark::State& state) {
    const PaddedText text(corpus().text());
    for (auto _ : state) {
        auto records = readRecords(text);
        benchmark::DoNotOptimize(records.tasks.data());
    }
    countBytes(state);
}

// The same passing the audit log over unread, as the tool's commands that
// only read the tasks do.
void ParseTasksOnly(benchmark::State& state) {
    const PaddedText text(corpus().text());
    for (auto _ : state) {
        PersistedState records;
        json::StreamReader().readPadded(text, [&](json::Cursor& root) {
            records = PersistedState::fromJSON(
                root, {.auditEvents = PersistedState::Reading::AuditEvents::skipped});
        });
        benchmark::DoNotOptimize(records.tasks.data());
    }
    countBytes(state);
}

// File to records, as the local store loads.
void LoadFromFile(benchmark::State& state) {
    for (auto _ : state) {
        PersistedState records;
        {
            const auto bytes = readFilePadded(corpus().stateFile(), json::padding);
            records = readRecords(bytes);
        }
        benchmark::DoNotOptimize(records.tasks.data());
    }
    countBytes(state);
}

// The fingerprint of the text, which every save takes of what it writes and a
// read takes of a file changed too recently for its identity to prove it
// unchanged later.
void HashContent(benchmark::State& state) {
    const std::string& text = corpus().text();
    for (auto _ : state) {
        ContentHash hash;
        hash.update(text);
        benchmark::DoNotOptimize(hash.value());
    }
    countBytes(state);
}

// A copy of the whole document, as a transaction that works on its own copy
// makes.
void CopyDocument(benchmark::State& state) {
    for (auto _ : state) {
        PersistedState copy = corpus().state();
        benchmark::DoNotOptimize(copy.tasks.data());
    }
}

void Validate(benchmark::State& state) {
    for (auto _ : state) {
        validateTasks(corpus().state());
    }
}

// The streaming writer of every save, with memory standing in for the file:
// chunks go into a buffer of the document's size, advised for huge pages as
// the writer's own large buffers are.
std::string writeToBuffer(const PersistedState& records, std::size_t expectedSize) {
    std::string buffer;
    buffer.reserve(expectedSize);
    adviseHugePages(buffer.data(), buffer.capacity());
    json::Writer writer([&](std::string_view chunk) { buffer.append(chunk); },
                        json::Writer::Style::pretty);
    write(writer, records);
    writer.finish();
    return buffer;
}

void WriteToBuffer(benchmark::State& state) {
    for (auto _ : state) {
        const std::string text = writeToBuffer(corpus().state(), corpus().text().size());
        benchmark::DoNotOptimize(text.data());
    }
    countBytes(state);
}

// The writer's string form: the text goes into a fresh string, which grows as
// it fills and holds everything written after every call.
void WriteToString(benchmark::State& state) {
    for (auto _ : state) {
        std::string text;
        json::Writer writer(text, json::Writer::Style::pretty);
        write(writer, corpus().state());
        writer.finish();
        benchmark::DoNotOptimize(text.data());
    }
    countBytes(state);
}

void WriteToFile(benchmark::State& state) {
    for (auto _ : state) {
        saveTo(corpus().state(), corpus().scratchFile());
    }
    countBytes(state);
}

// The target: parse into records, validate, write back, all in memory (the
// text read is already in memory; the write streams into a buffer).
void RoundTripInMemory(benchmark::State& state) {
    const PaddedText input(corpus().text());
    for (auto _ : state) {
        const std::size_t size = std::string_view(input).size();
        PersistedState records = readRecords(input);
        validateTasks(records);
        const std::string output = writeToBuffer(records, size);
        benchmark::DoNotOptimize(output.data());
    }
    countBytes(state);
}

// The same from the file and back to a file: read, parse, validate, stream to
// a temporary file, flush, rename.
void RoundTripFile(benchmark::State& state) {
    for (auto _ : state) {
        PersistedState records;
        {
            const auto bytes = readFilePadded(corpus().stateFile(), json::padding);
            records = readRecords(bytes);
        }
        validateTasks(records);
        saveTo(records, corpus().scratchFile());
    }
    countBytes(state);
}

// What one command costs the local store: load, then save with the copy of
// the previous file into "State Backups".
void LocalStoreLoadAndSave(benchmark::State& state) {
    const fs::path storeFolder = corpus().folder() / "store";
    const fs::path storeFile = storeFolder / "state.json";
    createDirectories(storeFolder);
    copyFileAtomically(corpus().stateFile(), storeFile);
    const LocalStore store(storeFile);
    for (auto _ : state) {
        const PersistedState records = store.load();
        store.save(records);
        state.PauseTiming();
        fs::remove_all(store.stateBackupsFolder());
        state.ResumeTiming();
    }
    countBytes(state);
}

// What one change through the task store costs with no snapshot out: the
// loaded document is changed where it lies (no CopyDocument), then saved with
// its backup. Holding a snapshot across the loop would add a copy each time.
void TaskStoreTransaction(benchmark::State& state) {
    const fs::path storeFolder = corpus().folder() / "transactions";
    const fs::path storeFile = storeFolder / "state.json";
    createDirectories(storeFolder);
    copyFileAtomically(corpus().stateFile(), storeFile);
    TaskStore store{LocalStore(storeFile)};
    std::int64_t revision = store.snapshot().revision;
    std::int64_t second = 0;
    for (auto _ : state) {
        revision = store
                       .transact(revision, MutationSource::app, "task.update", std::nullopt,
                                 Instant(++second),
                                 [](PersistedState& document) {
                                     document.tasks.front().title = "Changed in a benchmark";
                                 })
                       .revision;
        state.PauseTiming();
        fs::remove_all(store.store().stateBackupsFolder());
        state.ResumeTiming();
    }
    countBytes(state);
}

// Prints each figure as a multiple of the bare I/O after the usual table: the
// median of repeated runs (--benchmark_repetitions), else the single run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.error_occurred || !(single || median)) {
                continue;
            }
            const std::string& name = run.run_name.function_name;
            if (milliseconds_.count(name) == 0) {
                names_.push_back(name);
            }
            milliseconds_[name] = run.GetAdjustedRealTime() *
                                  benchmark::GetTimeUnitMultiplier(benchmark::kMillisecond) /
                                  benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto floor = milliseconds_.find("BareIO");
        std::printf("\n%-24s %10s %14s\n", "step (wall time)", "ms", "x bare I/O");
        for (const auto& name : names_) {
            const double ms = milliseconds_[name];
            if (floor != milliseconds_.end() && floor->second > 0) {
                std::printf("%-24s %10.1f %14.2f\n", name.c_str(), ms, ms / floor->second);
            } else {
                std::printf("%-24s %10.1f %14s\n", name.c_str(), ms, "-");
            }
        }
        std::fflush(stdout);
    }

private:
    std::vector<std::string> names_;
    std::map<std::string, double> milliseconds_;
};

void registerAll() {
    const std::pair<const char*, void (*)(benchmark::State&)> steps[] = {
        {"BareIO", BareIO},
        {"ReadFile", ReadFile},
        {"ParseJson", ParseJson},
        {"ParseIntoRecords", ParseIntoRecords},
        {"ParseTasksOnly", ParseTasksOnly},
        {"LoadFromFile", LoadFromFile},
        {"Validate", Validate},
        {"HashContent", HashContent},
        {"CopyDocument", CopyDocument},
        {"WriteToBuffer", WriteToBuffer},
        {"WriteToString", WriteToString},
        {"WriteToFile", WriteToFile},
        {"RoundTripInMemory", RoundTripInMemory},
        {"RoundTripFile", RoundTripFile},
        {"LocalStoreLoadAndSave", LocalStoreLoadAndSave},
        {"TaskStoreTransaction", TaskStoreTransaction},
    };
    for (const auto& [name, function] : steps) {
        benchmark::RegisterBenchmark(name, function)->Unit(benchmark::kMillisecond)->UseRealTime();
    }
}

} // namespace
} // namespace kestrelane::bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    using kestrelane::bench::corpus;
    const auto& c = corpus();
    benchmark::AddCustomContext("one-pass reader kernel",
                                std::string(kestrelane::json::StreamReader::kernel()));
    benchmark::AddCustomContext("document", std::to_string(c.state().tasks.size()) + " tasks, " +
                                                std::to_string(c.state().auditEvents.size()) +
                                                " audit events, " +
                                                std::to_string(c.text().size()) + " bytes");
    benchmark::AddCustomContext("folder", c.folder().string());
    kestrelane::bench::registerAll();
    kestrelane::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
