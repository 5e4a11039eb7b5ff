/*
 * Tests the engine that writes a managed block of hosts into a hosts file, by running it on a
 * temporary hosts file with a scripted runner in place of the administrator command. Each test
 * builds a Fixture, which writes the starting text and wires the engine to the fixture's hosts
 * path, work-file folder and FakeRunner. The runner copies the replacement the engine hands it
 * over the hosts file, or fails as its queued outcomes say, and records every call. The tests then
 * check the hosts text, the runner's calls and refreshes, and the backup and replacement files
 * left in the work folder.
 */
#include "core/blocking/DomainRules.h"
#include "core/blocking/HostsBlockingEngine.h"
#include "core/blocking/HostsDocument.h"
#include "core/blocking/HostsFileLimits.h"
#include "core/blocking/HostsWorkFiles.h"
#include "core/support/Files.h"
#include "core/support/Uuid.h"
#include "tests/testing/OddFiles.h"
#include "tests/testing/PublishedHostsList.h"
#include "tests/testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <deque>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrelane {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryDirectory;

// Two lines of starting hosts text; the expected results below are built from it, so changing it
// changes every expectation.
const std::string original = "127.0.0.1 localhost\n::1 localhost ip6-localhost\n";
const std::string begin(HostsDocument::beginMarker);
const std::string end(HostsDocument::endMarker);

// Builds the text the engine should produce for `rest` with `hosts` in the managed block, so tests
// need not spell out the markers.
std::string withBlock(const std::string& rest, const std::vector<std::string>& hosts) {
    return HostsDocument(rest).applying(hosts);
}

// Stands in for the administrator command: copies the source over the
// destination unless told to fail, and records every call.
class FakeRunner : public PrivilegedCommandRunning {
public:
    // One scripted result of replace(); a default Outcome copies the file and succeeds, which is
    // what an empty queue gives.
    struct Outcome {
        bool copy = true;                   // write the source to the destination first
        std::optional<BlockingError> error; // then throw this
        // When set, replace() throws a SystemError with EIO and this text instead of a
        // BlockingError, so tests can model failures of other kinds.
        std::optional<std::string> otherError;
    };
    struct Call {
        fs::path source;
        std::string sourceText;
        fs::path destination;
    };

    void replace(const fs::path& source, const fs::path& destination) override {
        // The source is read as the call is recorded, so a test sees what the engine handed over
        // even after the engine deletes the replacement.
        calls.push_back({source, readFile(source), destination});
        if (onReplace) {
            // Runs before the copy, so a hook sees the replacement file while the hosts file still
            // holds its old text.
            onReplace(source);
        }
        Outcome outcome;
        if (!outcomes.empty()) {
            outcome = outcomes.front();
            outcomes.pop_front();
        }
        // Copying before throwing lets a test model a command that wrote the file and then failed,
        // which is the case that needs a rollback; copy=false models a failure before anything was
        // written.
        if (outcome.copy) {
            writeFileAtomically(destination, readFile(source));
        }
        if (outcome.error) {
            throw *outcome.error;
        }
        if (outcome.otherError) {
            throw SystemError(*outcome.otherError, EIO);
        }
    }
    // Counts refreshes even when one throws; tests use the count to see whether the engine reached
    // this step.
    void refreshDNS() override {
        ++refreshes;
        if (refreshError) {
            throw *refreshError;
        }
    }
    // Called before any work file exists; a set `notReady` lets tests check that nothing is
    // written when the runner cannot start.
    void checkReady() override {
        if (notReady) {
            throw *notReady;
        }
    }

    std::deque<Outcome> outcomes;
    std::optional<BlockingError> refreshError;
    std::optional<BlockingError> notReady;
    std::vector<Call> calls;
    int refreshes = 0;
    std::function<void(const fs::path& source)> onReplace;
};

// The names of the work files of the given kind: "backup" or "replacement".
std::vector<std::string> namesEndingWith(const std::vector<std::string>& names,
                                         const std::string& suffix) {
    // Keeps the names ending with `suffix`, such as ".backup" or ".replacement"; order is kept.
    std::vector<std::string> found;
    std::copy_if(names.begin(), names.end(), std::back_inserter(found),
                 [&](const std::string& name) { return name.ends_with(suffix); });
    return found;
}

std::string workFileName(const std::string& suffix) {
    // A name in the engine's work-file pattern, for planting files the engine should treat as its
    // own.
    return "hosts-" + Uuid::random().text() + suffix;
}

// Members are built in declaration order: the directory first, then the paths inside it, then the
// engine that uses them.
struct Fixture {
    TemporaryDirectory dir;
    fs::path hosts = dir / "hosts";
    fs::path backups = dir / "data" / "Backups";
    std::shared_ptr<FakeRunner> runner = std::make_shared<FakeRunner>();
    HostsBlockingEngine engine{hosts, backups, runner};

    explicit Fixture(const std::string& text = original) { testing::writeTextFile(hosts, text); }

    std::string hostsText() const { return readFile(hosts); }
    std::vector<std::string> workFiles() const {
        std::vector<std::string> names;
        // The error_code overload makes a missing work folder give an empty list instead of
        // throwing.
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(backups, error)) {
            names.push_back(entry.path().filename().string());
        }
        // Sorted so results do not depend on directory order; names sort by their random UUIDs, so
        // the sorted order itself carries no meaning.
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Returns the BlockingError that `body` throws; any other exception passes through and fails the
// test.
template <class Body>
BlockingError blockingErrorOf(Body body) {
    try {
        body();
    } catch (const BlockingError& error) {
        return error;
    }
    ADD_FAILURE() << "no BlockingError";
    // A placeholder so callers still get a value after the failure is recorded.
    return BlockingError::verificationFailed();
}

// "hosts-<UUID>.<suffix>" with a canonical upper-case UUID; returns the UUID text.
std::string uuidOf(const std::string& name, const std::string& suffix) {
    EXPECT_TRUE(name.starts_with("hosts-")) << name;
    EXPECT_TRUE(name.ends_with(suffix)) << name;
    // "hosts-" is 6 characters: for "hosts-ABC.backup" (16 characters) and ".backup" (7), this
    // takes 16 - 6 - 7 = 3 characters from index 6, giving "ABC".
    const std::string text = name.substr(6, name.size() - 6 - suffix.size());
    const auto uuid = Uuid::parse(text);
    EXPECT_TRUE(uuid.has_value()) << name;
    if (uuid) {
        // Round-tripping through parse and text() checks that the name holds the canonical form of
        // the UUID.
        EXPECT_EQ(uuid->text(), text);
    }
    return text;
}

TEST(HostsBlockingEngineTests, ApplyWritesTheBlockThroughTheRunnerAndKeepsABackup) {
    Fixture f;
    f.engine.apply({"www.b.com", "b.com", "a.com"});

    const std::string expected = original + "\n" + begin +
                                 "\n127.0.0.1 a.com\n127.0.0.1 b.com\n127.0.0.1 www.b.com\n" + end +
                                 "\n";
    EXPECT_EQ(f.hostsText(), expected);
    ASSERT_EQ(f.runner->calls.size(), 1u);
    const auto& call = f.runner->calls[0];
    EXPECT_EQ(call.destination, f.hosts);
    EXPECT_EQ(call.source.parent_path(), f.backups);
    EXPECT_EQ(call.sourceText, expected);
    EXPECT_EQ(f.runner->refreshes, 1);

    // The replacement is gone; the backup holds the old text and shares its UUID.
    const auto files = f.workFiles();
    ASSERT_EQ(files.size(), 1u);
    // A backup and its replacement share the UUID, which ties each backup to the transaction that
    // made it.
    EXPECT_EQ(uuidOf(files[0], ".backup"), uuidOf(call.source.filename().string(), ".replacement"));
    EXPECT_EQ(readFile(f.backups / files[0]), original);
    EXPECT_EQ(f.engine.status({"a.com", "b.com", "www.b.com"}), BlockingStatus::active);

    // Every transaction that writes adds exactly one backup of what it replaced.
    f.engine.apply({"c.com"});
    f.engine.remove();
    EXPECT_EQ(f.hostsText(), original);
    // A multiset because the sorted names give no order to the backups, while how many copies of
    // each text exist still matters.
    std::multiset<std::string> backups;
    for (const auto& name : f.workFiles()) {
        uuidOf(name, ".backup");
        backups.insert(readFile(f.backups / name));
    }
    EXPECT_EQ(backups,
              (std::multiset<std::string>{original, expected, withBlock(original, {"c.com"})}));
    // Three writing transactions, each one runner call, with no rollbacks.
    EXPECT_EQ(f.runner->calls.size(), 3u);
}

// The work files hold the hosts text, but they sit beside the user's data:
// private like it, whatever the umask.
TEST(HostsBlockingEngineTests, WorkFilesArePrivate) {
    // With umask 022 the folders and files would otherwise come out as 0755 and 0644.
    const testing::ScopedUmask umask(022);
    Fixture f;
    unsigned replacementMode = 0;
    f.runner->onReplace = [&](const fs::path& source) {
        // Read inside the hook because the replacement is deleted once the transaction ends.
        replacementMode = testing::permissions(source);
    };
    f.engine.apply({"a.com"});

    EXPECT_EQ(testing::permissions(f.backups.parent_path()), 0700u);
    EXPECT_EQ(testing::permissions(f.backups), 0700u);
    const auto files = f.workFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(testing::permissions(f.backups / files[0]), 0600u);
    EXPECT_EQ(replacementMode, 0600u);
}

TEST(HostsBlockingEngineTests, NothingToChangeWritesNothingAndAsksForNothing) {
    struct Case {
        std::string name;
        std::string text;
        std::function<void(HostsBlockingEngine&)> action;
    };
    // Each case already matches what is asked, so the engine must stop before the runner, a
    // refresh or a work folder.
    const Case cases[] = {
        {"apply the listed hosts", withBlock(original, {"a.com", "www.a.com"}),
         [](HostsBlockingEngine& e) {
             // Order and repeats are ignored: this list asks for the two hosts already in the
             // block.
             e.apply({"www.a.com", "a.com", "a.com"});
         }},
        {"remove without a block", original, [](HostsBlockingEngine& e) { e.remove(); }},
        {"remove from an empty file", "", [](HostsBlockingEngine& e) { e.remove(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.text);
        c.action(f.engine);
        EXPECT_EQ(f.hostsText(), c.text);
        EXPECT_TRUE(f.runner->calls.empty());
        EXPECT_EQ(f.runner->refreshes, 0);
        // The work folder is not even created when nothing is written.
        EXPECT_FALSE(fs::exists(f.backups));
    }
}

TEST(HostsBlockingEngineTests, CancelledApprovalKeepsTheBackupAndRemovesTheReplacement) {
    // Dismissed, or no way to ask at all (the prompt's reason comes along).
    const BlockingError cancellations[] = {
        BlockingError::authorizationCancelled(),
        BlockingError::authorizationCancelled("Error getting authority: Could not connect"),
    };
    for (const BlockingError& cancelled : cancellations) {
        SCOPED_TRACE(cancelled.message());
        Fixture f;
        // copy=false: the prompt was dismissed before anything was written, so nothing needs to be
        // restored.
        f.runner->outcomes.push_back({false, cancelled, {}});
        EXPECT_EQ(blockingErrorOf([&] { f.engine.apply({"a.com"}); }), cancelled);
        EXPECT_EQ(f.hostsText(), original);
        EXPECT_EQ(f.runner->calls.size(), 1u); // no rollback
        EXPECT_EQ(f.runner->refreshes, 0);
        const auto files = f.workFiles();
        ASSERT_EQ(files.size(), 1u);
        uuidOf(files[0], ".backup");
        EXPECT_EQ(readFile(f.backups / files[0]), original);
    }
    // The reason from the prompt is added after the standard cancellation text.
    EXPECT_EQ(cancellations[1].message(), "Administrator approval was cancelled. No changes were "
                                          "made. Error getting authority: Could not connect");
}

TEST(HostsBlockingEngineTests, AFailedCommandIsRolledBackFromTheBackup) {
    using Outcome = FakeRunner::Outcome;
    struct Case {
        std::string name;
        Outcome command;
        Outcome rollback;
        BlockingError expected;
        std::string hostsAfter;
    };
    const std::string applied = withBlock(original, {"a.com"});
    const Case cases[] = {
        {"runner failure, rollback restores",
         {true, BlockingError::writeFailed("cache flush failed"), {}},
         {},
         BlockingError::writeFailed("Could not update the hosts file: cache flush failed"),
         original},
        {"other failure, rollback restores",
         {true, {}, "disk full"},
         {},
         BlockingError::writeFailed("disk full"),
         original},
        {"rollback cancelled",
         {true, BlockingError::writeFailed("cache flush failed"), {}},
         {false, BlockingError::authorizationCancelled(), {}},
         BlockingError::rollbackFailed(
             "Administrator approval was cancelled. No changes were made."),
         applied},
        {"rollback fails",
         {true, BlockingError::writeFailed("helper crashed"), {}},
         {false, BlockingError::writeFailed("still broken"), {}},
         BlockingError::rollbackFailed("Could not update the hosts file: still broken"),
         applied},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // The second outcome is taken by the rollback's replace call, which copies the backup back
        // over the hosts file.
        f.runner->outcomes = {c.command, c.rollback};
        const BlockingError error = blockingErrorOf([&] { f.engine.apply({"a.com"}); });
        EXPECT_EQ(error, c.expected);
        EXPECT_EQ(f.hostsText(), c.hostsAfter);
        ASSERT_EQ(f.runner->calls.size(), 2u);
        // The rollback writes from the backup, which holds the text from before the transaction.
        EXPECT_EQ(f.runner->calls[1].sourceText, original);
        EXPECT_EQ(f.runner->calls[1].source.extension(), ".backup");
        EXPECT_EQ(f.runner->calls[1].destination, f.hosts);
        EXPECT_EQ(f.runner->refreshes, 0);
        // Only the backup remains; the replacement is removed whatever the outcome.
        EXPECT_EQ(f.workFiles().size(), 1u);
    }
    // writeFailed adds its prefix to any detail, so expected errors built from a prefixed detail,
    // as above, carry the prefix twice in their message.
    EXPECT_EQ(BlockingError::writeFailed("Could not update the hosts file: x").message(),
              "Could not update the hosts file: Could not update the hosts file: x");
}

// A removal the helper keeps refusing (a hosts file grown too large for it, an
// immutable one) is tried again and again; each try keeps a backup of the
// whole file. The folder they go to also holds the user's data.
TEST(HostsBlockingEngineTests, ARemovalThatKeepsFailingKeepsTheWorkFolderBounded) {
    // The hosts file already holds a block, so each remove() has something to take out and makes a
    // backup of the whole file.
    const std::string blocked = withBlock(original, {"a.com"});
    Fixture f(blocked);
    fs::create_directories(f.backups);
    // Backups an earlier version left, older than any new one.
    std::vector<std::string> old;
    // Backdated by one, two and three days, so they are older than any backup the loop makes and
    // must be pruned first.
    for (int day = 1; day <= 3; ++day) {
        old.push_back(workFileName(".backup"));
        testing::writeTextFile(f.backups / old.back(), original);
        fs::last_write_time(f.backups / old.back(),
                            fs::file_time_type::clock::now() - std::chrono::hours(24 * day));
    }
    // What else lives there stays, and links are neither followed nor removed.
    const fs::path outside = f.dir / "outside.txt";
    testing::writeTextFile(outside, "not ours");
    const std::string linkedBackup = workFileName(".backup");
    const std::string danglingReplacement = workFileName(".replacement");
    // Both links carry work-file names; one points outside the folder and one points nowhere, to
    // check that pruning neither follows nor deletes them.
    fs::create_symlink(outside, f.backups / linkedBackup);
    fs::create_symlink(f.dir / "nothing", f.backups / danglingReplacement);
    testing::writeTextFile(f.backups / "state-before-restore.json", "{}");
    const std::vector<std::string> others{danglingReplacement, linkedBackup,
                                          "state-before-restore.json"};

    // Each try fails before writing (copy=false), so no rollback follows and each try is exactly
    // one runner call.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The helper refuses the text before writing anything.
        f.runner->outcomes = {{false, BlockingError::writeFailed("too large"), {}}};
        EXPECT_EQ(blockingErrorOf([&] { f.engine.remove(); }).kind(),
                  BlockingError::Kind::writeFailed);
    }

    EXPECT_EQ(f.hostsText(), blocked);
    EXPECT_EQ(f.runner->calls.size(), 100u);
    std::vector<std::string> files = f.workFiles();
    for (const std::string& name : others) {
        // std::erase returns how many were removed, so this also checks that each foreign entry is
        // still there.
        EXPECT_TRUE(std::erase(files, name)) << name;
    }
    EXPECT_TRUE(fs::is_symlink(f.backups / linkedBackup));
    EXPECT_EQ(readFile(outside), "not ours");
    // The newest ten backups, each of the whole file; the old ones went first.
    EXPECT_EQ(files.size(), HostsWorkFiles::keptBackups);
    for (const std::string& name : files) {
        uuidOf(name, ".backup");
        EXPECT_EQ(readFile(f.backups / name), blocked);
    }
    for (const std::string& name : old) {
        EXPECT_FALSE(fs::exists(f.backups / name)) << name;
    }
}

// Two programs share the work folder, and either may be killed while its
// administrator prompt is open. A transaction that still runs keeps its work
// files, however many the other program writes meanwhile; what a killed one
// left goes with the next transaction.
TEST(HostsBlockingEngineTests, WorkFilesOfAKilledTransactionGoButThoseOfALiveOneStay) {
    Fixture f;
    int ready[2];
    // The child writes one byte to this pipe once it is inside replace(), that is, with its backup
    // and replacement on disk.
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t other = ::fork();
    if (other == 0) {
        // The other program, waiting for approval until it is killed.
        f.runner->onReplace = [&](const fs::path&) {
            const char byte = 'w';
            // The child waits forever only when the byte was sent; otherwise it falls through to
            // _exit.
            if (::write(ready[1], &byte, 1) == 1) {
                for (;;) {
                    ::pause();
                }
            }
        };
        // The catch and _exit keep the child from going on into the rest of the test body and its
        // cleanup, whatever apply does.
        try {
            f.engine.apply({"other.com"});
        } catch (...) {
        }
        ::_exit(1);
    }
    ::close(ready[1]);
    char byte = 0;
    // Blocks until the child is inside its transaction; if the child died first, the write end is
    // closed and read returns 0, which fails the assertion.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    // The live transaction's two work files, taken while the child is paused.
    const std::vector<std::string> live = f.workFiles();
    ASSERT_EQ(namesEndingWith(live, ".backup").size(), 1u);
    ASSERT_EQ(namesEndingWith(live, ".replacement").size(), 1u);

    // More transactions than backups are kept: the live backup is the oldest.
    for (int change = 0; change < 12; ++change) {
        // Twelve transactions that write, more than keptBackups, so pruning runs while the live
        // backup is the oldest file.
        change % 2 == 0 ? f.engine.apply({"a.com"}) : f.engine.remove();
    }
    for (const std::string& name : live) {
        EXPECT_TRUE(fs::exists(f.backups / name)) << name;
    }
    // keptBackups of this process's own backups plus the live transaction's backup.
    EXPECT_EQ(namesEndingWith(f.workFiles(), ".backup").size(), HostsWorkFiles::keptBackups + 1);

    ::kill(other, SIGKILL);
    int status = 0;
    // waitpid is retried when a signal interrupts it.
    while (::waitpid(other, &status, 0) < 0 && errno == EINTR) {
    }
    ASSERT_TRUE(WIFSIGNALED(status));
    // And a work file whose writer was killed halfway.
    testing::leaveKilledWritersDebris(f.backups / workFileName(".backup"));

    // The first transaction after the kill must clear the dead transaction's files and the
    // half-written file.
    f.engine.apply({"b.com"});
    const std::vector<std::string> after = f.workFiles();
    for (const std::string& name : live) {
        EXPECT_FALSE(fs::exists(f.backups / name)) << name;
    }
    EXPECT_EQ(namesEndingWith(after, ".backup").size(), HostsWorkFiles::keptBackups);
    // Total equals the backup count: no replacement and no debris is left.
    EXPECT_EQ(after.size(), HostsWorkFiles::keptBackups);
}

// A command that failed before it wrote anything (the helper refused the text,
// or never started) left nothing to roll back: its own error, saying that
// nothing changed, and no second prompt for a rollback that could only fail.
TEST(HostsBlockingEngineTests, AFailureThatWroteNothingIsNotRolledBack) {
    using Outcome = FakeRunner::Outcome;
    // The helper's refusal text, used both for the command and for a rollback that, if attempted,
    // would fail the same way.
    const std::string refusal = "The new hosts text changes lines outside the Kestrelane block; "
                                "the hosts file was left unchanged.";
    struct Case {
        std::string name;
        Outcome command;
        BlockingError expected;
    };
    const Case cases[] = {
        {"the helper refused",
         {false, BlockingError::writeFailed(refusal), {}},
         BlockingError::writeFailed(refusal)},
        {"no helper to start",
         {false, {}, "No such file or directory"},
         BlockingError::writeFailed("No such file or directory")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool applying : {true, false}) {
            // Runs each case for both apply on a clean file and remove of an existing block.
            const std::string before = applying ? original : withBlock(original, {"a.com"});
            Fixture f(before);
            // A rollback, were there one, would fail as a second refusal does.
            f.runner->outcomes = {c.command, {false, BlockingError::writeFailed(refusal), {}}};
            const BlockingError error =
                blockingErrorOf([&] { applying ? f.engine.apply({"a.com"}) : f.engine.remove(); });
            EXPECT_EQ(error, c.expected) << error.message();
            EXPECT_EQ(f.hostsText(), before);
            EXPECT_EQ(f.runner->calls.size(), 1u);
            EXPECT_EQ(f.runner->refreshes, 0);
        }
    }
}

// Published block lists run to hundreds of thousands of lines. The limits
// hold the file's own text and the block apart: a file at the limits takes a
// block, and one beyond them is refused naming it, before any prompt or work
// file.
TEST(HostsBlockingEngineTests, AppliesBesideLargeListsAndRefusesFilesBeyondTheLimits) {
    // A 150,000-line list, to show that large files outside the block are accepted and kept
    // exactly.
    const std::string published = testing::publishedHostsList(150'000);
    Fixture large(published);
    large.engine.apply({"a.com"});
    EXPECT_EQ(large.hostsText(), published + "\n" + begin + "\n127.0.0.1 a.com\n" + end + "\n");
    large.engine.remove();
    EXPECT_EQ(large.hostsText(), published);

    std::string lines;
    // maximumHostsLines lines of "#\n": a file exactly at the line limit.
    for (std::size_t i = 0; i < maximumHostsLines; ++i) {
        lines += "#\n";
    }
    // "#" plus maximumHostsBytes - 2 'x' characters plus "\n" is exactly maximumHostsBytes bytes.
    std::string bytes = "#" + std::string(maximumHostsBytes - 2, 'x') + "\n";
    for (const std::string* text : {&lines, &bytes}) {
        Fixture f(*text);
        f.engine.apply({"a.com"});
        // Compared with == inside EXPECT_TRUE, so a failure does not print the multi-megabyte
        // texts.
        EXPECT_TRUE(f.hostsText() == *text + "\n" + begin + "\n127.0.0.1 a.com\n" + end + "\n");
        f.engine.remove();
        EXPECT_TRUE(f.hostsText() == *text);
    }
    // One line over the line limit, and one byte over the byte limit.
    for (const std::string& text : {lines + "#\n", bytes + "#"}) {
        Fixture f(text);
        const auto error = blockingErrorOf([&] { f.engine.apply({"a.com"}); });
        EXPECT_EQ(error.message(), "Could not update the hosts file: \"" + f.hosts.string() +
                                       "\" is too large (more than 64 MiB or 2,000,000 lines "
                                       "outside the Kestrelane block); the hosts file was left "
                                       "unchanged.");
        // The refusal comes before the runner and before the work folder.
        EXPECT_TRUE(f.runner->calls.empty());
        EXPECT_FALSE(fs::exists(f.backups));
    }
}

// The refresh fails after the write: the error says so, and the text is kept rather than rolled
// back.
TEST(HostsBlockingEngineTests, AFailedDnsRefreshKeepsTheNewText) {
    Fixture f;
    f.runner->refreshError = BlockingError::writeFailed("resolver down");
    EXPECT_EQ(blockingErrorOf([&] { f.engine.apply({"a.com"}); }),
              BlockingError::dnsRefreshFailed("Could not update the hosts file: resolver down"));
    EXPECT_EQ(f.hostsText(), withBlock(original, {"a.com"}));
    // One call: no rollback for a refresh failure.
    EXPECT_EQ(f.runner->calls.size(), 1u);
}

TEST(HostsBlockingEngineTests, ApplyVerifiesTheResult) {
    // An empty list writes a block of markers only, which reads as inactive.
    Fixture empty;
    // The runner writes a block with markers only; reading it back gives no hosts, so verification
    // fails.
    EXPECT_EQ(blockingErrorOf([&] { empty.engine.apply({}); }),
              BlockingError::verificationFailed());
    EXPECT_EQ(empty.hostsText(), original + "\n" + begin + "\n" + end + "\n");

    // A command that reports success without writing is caught.
    Fixture silent;
    // copy=false with no error: the command reports success but the file is unchanged, and
    // verification fails.
    silent.runner->outcomes.push_back({false, {}, {}});
    EXPECT_EQ(blockingErrorOf([&] { silent.engine.apply({"a.com"}); }),
              BlockingError::verificationFailed());
    EXPECT_EQ(silent.hostsText(), original);
}

TEST(HostsBlockingEngineTests, FailuresBeforeTheCommandLeaveTheFileAlone) {
    // Malformed markers: the document's own error, nothing written. A marker
    // at the end of an administrator's line is one. The message names the
    // file and the line to mend.
    const std::string unbalanced = original + begin + "\n127.0.0.1 a.com\n";
    const std::string midLine =
        "127.0.0.1 localhost " + begin + "\n127.0.0.1 a.com\n" + end + "\n10.0.0.1 nas.lan\n";
    struct Case {
        std::string text;
        bool applying;
        std::string where;
    };
    const Case cases[] = {
        {unbalanced, true, ", line 3: " + begin},
        {unbalanced, false, ", line 3: " + begin},
        {midLine, true, ", line 1: 127.0.0.1 localhost " + begin},
        {midLine, false, ", line 1: 127.0.0.1 localhost " + begin},
    };
    // Each text is tried with apply and with remove; both must stop at parsing, before any prompt
    // or work file.
    for (const auto& [malformed, applying, where] : cases) {
        Fixture f(malformed);
        try {
            applying ? f.engine.apply({"a.com"}) : f.engine.remove();
            // Reached only when no HostsDocumentError was thrown.
            FAIL();
        } catch (const HostsDocumentError& error) {
            EXPECT_EQ(error.kind(), HostsDocumentError::Kind::malformedManagedMarkers);
            EXPECT_EQ(error.message(), "Kestrelane found malformed managed markers and left the "
                                       "hosts file unchanged.\n" +
                                           f.hosts.string() + where);
        }
        EXPECT_EQ(f.hostsText(), malformed);
        EXPECT_TRUE(f.runner->calls.empty());
        EXPECT_FALSE(fs::exists(f.backups));
    }

    // Unreadable file.
    Fixture missing;
    // With the hosts file gone, remove() must fail at reading, and the message names the path.
    fs::remove(missing.hosts);
    const auto read = blockingErrorOf([&] { missing.engine.remove(); });
    EXPECT_EQ(read.kind(), BlockingError::Kind::readFailed);
    EXPECT_NE(read.message().find(missing.hosts.string()), std::string::npos) << read.message();

    // The work-file folder cannot be made.
    Fixture blocked;
    // A plain file at the folder's path makes the folder impossible to create.
    testing::writeTextFile(blocked.backups, "a file where the folder belongs");
    const auto write = blockingErrorOf([&] { blocked.engine.apply({"a.com"}); });
    EXPECT_EQ(write.kind(), BlockingError::Kind::writeFailed);
    EXPECT_TRUE(write.message().starts_with("Could not update the hosts file: "))
        << write.message();
    EXPECT_EQ(blocked.hostsText(), original);
    EXPECT_TRUE(blocked.runner->calls.empty());

    // A runner that cannot start (a helper that is not installed safely):
    // its own error, no work file, and no rollback that could only fail too.
    for (const bool applying : {true, false}) {
        Fixture notReady(applying ? original : withBlock(original, {"a.com"}));
        // checkReady fails before any work file or prompt; the error is passed on unchanged.
        notReady.runner->notReady = BlockingError::writeFailed("Install the hosts helper first.");
        EXPECT_EQ(blockingErrorOf([&] {
                      applying ? notReady.engine.apply({"a.com"}) : notReady.engine.remove();
                  }),
                  *notReady.runner->notReady);
        EXPECT_TRUE(notReady.runner->calls.empty());
        EXPECT_FALSE(fs::exists(notReady.backups));
    }
}

TEST(HostsBlockingEngineTests, ApplyRefusesAnythingButPlainHostNames) {
    // In each list the last host is the one refused, which the message check below relies on;
    // "ok.com" is accepted before the empty host fails.
    const std::vector<std::string> cases[] = {
        {"a.com\n0.0.0.0 bank.example"},
        {"a.com # comment"},
        {"ok.com", ""},
        {"Upper.com"},
        {"-x.com"},
        {"a.com\r"},
        {"tab\t.com"},
        {"localhost"},
        {"1.2.3.4"},
    };
    for (const auto& hosts : cases) {
        Fixture f;
        try {
            f.engine.apply(hosts);
            ADD_FAILURE() << hosts.back();
        } catch (const DomainRuleError& error) {
            // It names the host refused, the last of each list.
            EXPECT_EQ(error.message(),
                      DomainRuleError(DomainRuleError::Kind::invalidHost, hosts.back()).message());
        }
        // A refused list changes nothing and reaches no runner.
        EXPECT_EQ(f.hostsText(), original);
        EXPECT_TRUE(f.runner->calls.empty());
    }
    // The newline in the refused host appears as \x0A in the message, so the message stays on one
    // line.
    EXPECT_EQ(DomainRuleError(DomainRuleError::Kind::invalidHost, "a.com\n0.0.0.0 bank.example")
                  .message(),
              "That domain is not valid. (\"a.com\\x0A0.0.0.0 bank.example\")");
}

// status() compares the block's hosts with the expected ones as sets, treating no block and an
// empty block alike.
TEST(HostsBlockingEngineTests, Status) {
    struct Case {
        std::string name;
        std::optional<std::string> text; // none: no file
        std::vector<std::string> expected;
        BlockingStatus status;
    };
    const Case cases[] = {
        {"no block, none expected", original, {}, BlockingStatus::inactive},
        {"no block, some expected", original, {"a.com"}, BlockingStatus::mismatch},
        {"empty block, none expected", withBlock(original, {}), {}, BlockingStatus::inactive},
        {"empty block, some expected",
         withBlock(original, {}),
         {"a.com"},
         BlockingStatus::mismatch},
        {"same hosts in another order with repeats",
         withBlock(original, {"a.com", "b.com"}),
         {"b.com", "a.com", "b.com"},
         BlockingStatus::active},
        {"one host fewer",
         withBlock(original, {"a.com", "b.com"}),
         {"a.com"},
         BlockingStatus::mismatch},
        {"one host more",
         withBlock(original, {"a.com"}),
         {"a.com", "b.com"},
         BlockingStatus::mismatch},
        {"block listed, none expected",
         withBlock(original, {"a.com"}),
         {},
         BlockingStatus::mismatch},
        {"two BEGIN markers",
         original + begin + "\n" + withBlock("", {"a.com"}),
         {"a.com"},
         BlockingStatus::unreadable},
        // The administrator's lines may hold any bytes.
        {"Latin-1 lines beside the block",
         withBlock("# M\xFCller office\r\n" + original + "\xC0\xAF", {"a.com"}),
         {"a.com"},
         BlockingStatus::active},
        {"missing file", std::nullopt, {}, BlockingStatus::unreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A missing file is made by writing an empty text and then deleting it.
        Fixture f(c.text.value_or(""));
        if (!c.text) {
            fs::remove(f.hosts);
        }
        EXPECT_EQ(f.engine.status(c.expected), c.status);
        // Reading the status never calls the runner.
        EXPECT_TRUE(f.runner->calls.empty());
    }
    const std::pair<BlockingStatus, std::string> texts[] = {
        {BlockingStatus::inactive, "inactive"},
        {BlockingStatus::active, "active"},
        {BlockingStatus::mismatch, "mismatch"},
        {BlockingStatus::unreadable, "unreadable"},
    };
    for (const auto& [status, text] : texts) {
        EXPECT_EQ(blockingStatusText(status), text);
        EXPECT_EQ(parseBlockingStatus(text), status);
    }
    // Parsing matches the exact lower-case text only.
    EXPECT_EQ(parseBlockingStatus("Active"), std::nullopt);
}

TEST(HostsBlockingEngineTests, ErrorMessages) {
    const std::pair<BlockingError, std::string> cases[] = {
        {BlockingError::readFailed("no such file"), "Could not read the hosts file: no such file"},
        {BlockingError::writeFailed("denied"), "Could not update the hosts file: denied"},
        {BlockingError::dnsRefreshFailed("timeout"),
         "Blocking was written, but DNS refresh failed: timeout"},
        {BlockingError::rollbackFailed("x"), "The update failed and rollback needs attention: x"},
        {BlockingError::authorizationCancelled(),
         "Administrator approval was cancelled. No changes were made."},
        {BlockingError::verificationFailed(), "The hosts file update could not be verified."},
    };
    for (const auto& [error, message] : cases) {
        EXPECT_EQ(error.message(), message);
    }
    // Equality takes both the kind and the detail into account.
    EXPECT_FALSE(BlockingError::writeFailed("a") == BlockingError::writeFailed("b"));
    EXPECT_FALSE(BlockingError::writeFailed("a") == BlockingError::readFailed("a"));
}

} // namespace
} // namespace kestrelane
