#include "HostsHelper.h"
#include "InProcessHelperRunner.h"
#include "blocking/DomainRules.h"
#include "blocking/HostsBlockingEngine.h"
#include "blocking/HostsDocument.h"
#include "support/Files.h"
#include "support/Uuid.h"
#include "testing/PublishedHostsList.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrelane::helper {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryDirectory;

// Everything here works on temporary files: the target is always injected.
const std::string base = "127.0.0.1 localhost\n::1 localhost ip6-localhost\n";
const std::string begin(HostsDocument::beginMarker);
const std::string end(HostsDocument::endMarker);

std::string withBlock(const std::string& rest, const std::vector<std::string>& hosts) {
    return HostsDocument(rest).applying(hosts);
}

std::string rawBlock(const std::string& lines) {
    return begin + "\n" + lines + end + "\n";
}

FileOwner ourselves() {
    return FileOwner{::getuid(), ::getgid()};
}

struct stat statOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info;
}

std::size_t entriesIn(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

class Umask {
public:
    explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
    ~Umask() { ::umask(previous_); }

private:
    mode_t previous_;
};

TEST(HostsHelperTests, WritesChangesOfTheManagedBlock) {
    struct Case {
        std::string name;
        std::string current;
        std::string replacement;
    };
    const Case cases[] = {
        {"apply", base, withBlock(base, {"a.com", "www.a.com"})},
        {"change hosts", withBlock(base, {"a.com"}), withBlock(base, {"b.com", "c.com"})},
        {"remove", withBlock(base, {"a.com"}), base},
        {"empty block", base, withBlock(base, {})},
        {"move a block from the middle", "a\n" + rawBlock("127.0.0.1 x.com\n") + "b\n",
         withBlock("a\nb\n", {"y.com"})},
        {"remove a hand-edited block", base + "\n" + rawBlock("0.0.0.0 old.com # by hand\n"), base},
    };
    const Umask strict(077);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory dir;
        const auto target = dir / "hosts";
        testing::writeTextFile(target, c.current);
        EXPECT_EQ(installHostsText(target, c.replacement, ourselves()), WriteOutcome::replaced);
        EXPECT_EQ(readFile(target), c.replacement);
        const auto info = statOf(target);
        EXPECT_EQ(info.st_mode & 07777, 0644u);
        EXPECT_EQ(info.st_uid, ::getuid());
        EXPECT_EQ(info.st_gid, ::getgid());
        EXPECT_EQ(entriesIn(dir.path()), 1u); // no temporary file left behind
    }
}

TEST(HostsHelperTests, TheCurrentTextItselfIsNotWrittenAgain) {
    TemporaryDirectory dir;
    const auto target = dir / "hosts";
    // Even a block Kestrelane would never write: nothing changes.
    const std::string text = base + rawBlock("0.0.0.0 hand-made.com\n");
    testing::writeTextFile(target, text);
    const auto before = statOf(target);
    EXPECT_EQ(installHostsText(target, text, ourselves()), WriteOutcome::unchanged);
    EXPECT_EQ(statOf(target).st_ino, before.st_ino);
}

using Kind = HostsHelperError::Kind;

struct Refusal {
    std::string name;
    std::string current;
    std::string replacement;
    std::optional<Kind> kind; // none: the document's marker error
    std::string says = {};    // part of the message, if it matters
};

// Each replacement is refused with its error, and the target stays as it was.
void expectRefused(const std::vector<Refusal>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory dir;
        const auto target = dir / "hosts";
        testing::writeTextFile(target, c.current);
        const auto before = statOf(target);
        try {
            installHostsText(target, c.replacement, ourselves());
            ADD_FAILURE() << "written";
        } catch (const HostsHelperError& error) {
            EXPECT_EQ(std::optional(error.kind()), c.kind) << error.message();
            EXPECT_NE(error.message().find(c.says), std::string::npos) << error.message();
        } catch (const HostsDocumentError&) {
            EXPECT_EQ(c.kind, std::nullopt);
        }
        EXPECT_EQ(readFile(target), c.current);
        EXPECT_EQ(statOf(target).st_ino, before.st_ino);
        EXPECT_EQ(entriesIn(dir.path()), 1u);
    }
}

TEST(HostsHelperTests, RefusesEverythingButTheManagedBlockChanging) {
    expectRefused({
        {"redirect a name outside the block", base, "6.6.6.6 bank.example\n" + base,
         Kind::changesOutsideBlock},
        {"drop a line outside the block", base, withBlock("127.0.0.1 localhost\n", {"a.com"}),
         Kind::changesOutsideBlock},
        {"line after the block", base, withBlock(base, {"a.com"}) + "6.6.6.6 bank.example\n",
         Kind::changesOutsideBlock},
        {"whole new file", base, "", Kind::changesOutsideBlock},
        {"other address in the block", base, base + "\n" + rawBlock("6.6.6.6 bank.example\n"),
         Kind::invalidBlock},
        {"third field", base, base + "\n" + rawBlock("127.0.0.1 a.com bank.example\n"),
         Kind::invalidBlock},
        {"comment", base, base + "\n" + rawBlock("# note\n127.0.0.1 a.com\n"), Kind::invalidBlock},
        {"blank line", base, base + "\n" + rawBlock("\n127.0.0.1 a.com\n"), Kind::invalidBlock},
        {"tab", base, base + "\n" + rawBlock("127.0.0.1\ta.com\n"), Kind::invalidBlock},
        {"carriage return", base, base + "\n" + rawBlock("127.0.0.1 a.com\r\n"),
         Kind::invalidBlock},
        {"upper case", base, base + "\n" + rawBlock("127.0.0.1 A.com\n"), Kind::invalidBlock},
        {"marker not on its own line", base,
         base + "\n" + begin + " x\n127.0.0.1 a.com\n" + end + "\n", std::nullopt},
        {"not UTF-8", base, base + "\n" + rawBlock("127.0.0.1 \xFF.com\n"), Kind::notUtf8},
        {"malformed markers in the new text", base, base + "\n" + begin + "\n", std::nullopt},
        {"malformed markers in the current file", base + end + "\n", withBlock(base, {"a.com"}),
         std::nullopt},
    });

    TemporaryDirectory dir;
    try {
        installHostsText(dir / "missing", base, ourselves());
        FAIL();
    } catch (const HostsHelperError& error) {
        EXPECT_EQ(error.kind(), Kind::currentUnreadable);
    }
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

// Each of these keeps the text outside the block as it was, yet is not what
// the engine writes, and each changes what names resolve to.
TEST(HostsHelperTests, AcceptsOnlyTheBlockWhereTheEngineWritesIt) {
    const std::string nas = base + "10.0.0.5 nas nas.local\n";
    const std::string disabled = base + "#6.6.6.6 bank.example\n";
    const std::string block = rawBlock("127.0.0.1 a.com\n");
    const std::string unterminated = begin + "\n127.0.0.1 a.com\n" + end;
    expectRefused({
        // "nas.local" lands on the END marker's line and becomes a comment.
        {"END marker mid-line", nas, base + "10.0.0.5 nas " + unterminated + "nas.local\n",
         std::nullopt},
        // The "#" stays before BEGIN; the disabled line after END comes alive.
        {"BEGIN marker mid-line", disabled, base + "#" + block + "6.6.6.6 bank.example\n",
         std::nullopt},
        {"block moved to the top", withBlock(base, {"a.com"}), block + base,
         Kind::changesOutsideBlock},
        // "localhost" lands on the END marker's line.
        {"block above localhost", base, unterminated + base, std::nullopt},
        {"block between two lines", "a.example\nb.example\n", "a.example\n" + block + "b.example\n",
         Kind::changesOutsideBlock},
        {"markers inside other lines", base,
         "127.0.0.1 " + unterminated + "localhost\n::1 localhost ip6-localhost\n", std::nullopt},
        {"two blocks", base, withBlock(base, {"a.com"}) + block, std::nullopt},
        // A marker at the end of an administrator's line is no block: taken
        // for one, its removal joined that line with the next.
        {"marker at the end of a line in the file",
         "127.0.0.1 localhost " + begin + "\n" + end + "\n10.0.0.1 nas.lan\n",
         "127.0.0.1 localhost 10.0.0.1 nas.lan\n", std::nullopt},
    });
}

// Through the engine and the helper's own checks, as blocking runs: whatever
// the file's line endings, each start and end keeps every byte outside the
// block, and the helper accepts exactly what the engine writes.
TEST(HostsHelperTests, TheEngineAndTheHelperKeepEveryByteOutsideTheBlock) {
    const std::string name253 = std::string(63, 'a') + "." + std::string(63, 'b') + "." +
                                std::string(63, 'c') + "." + std::string(61, 'd');
    const std::vector<std::string> hosts = DomainRules::expandedHosts({"a.com", name253});
    // Written out here rather than by the document's code.
    const std::string block =
        begin + "\n127.0.0.1 a.com\n127.0.0.1 " + name253 + "\n127.0.0.1 www.a.com\n" + end + "\n";
    const auto crlfBlock = begin + "\r\n127.0.0.1 old.com\r\n" + end;
    struct Case {
        std::string name;
        std::string text;
        std::string outside; // the file without the block
    };
    const std::string published = testing::publishedHostsList(150'000);
    const Case cases[] = {
        {"CRLF", "127.0.0.1 localhost\r\n::1 localhost\r\n",
         "127.0.0.1 localhost\r\n::1 localhost\r\n"},
        {"CRLF without a final line break", "127.0.0.1 localhost\r\n10.0.0.1 nas.lan",
         "127.0.0.1 localhost\r\n10.0.0.1 nas.lan"},
        {"no final line break", "127.0.0.1 localhost", "127.0.0.1 localhost"},
        {"a stray CR at the end", "127.0.0.1 localhost\r", "127.0.0.1 localhost\r"},
        {"stale CRLF block", "127.0.0.1 localhost\r\n\r\n" + crlfBlock + "\r\n",
         "127.0.0.1 localhost\r\n"},
        {"stale block between CRLF lines",
         "127.0.0.1 localhost\r\n" + crlfBlock + "\r\n10.0.0.1 nas.lan\r\n",
         "127.0.0.1 localhost\r\n10.0.0.1 nas.lan\r\n"},
        {"150,000-line published list", published, published},
        {"the same with CRLF endings", testing::publishedHostsList(150'000, "\r\n"),
         testing::publishedHostsList(150'000, "\r\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory dir;
        testing::writeTextFile(dir / "hosts", c.text);
        const auto runner = std::make_shared<testing::InProcessHelperRunner>();
        HostsBlockingEngine engine(dir / "hosts", dir / "Backups", runner);

        engine.apply(hosts);
        const std::string applied = readFile(dir / "hosts");
        // compared whole, but reported briefly
        EXPECT_TRUE(applied == c.outside + "\n" + block)
            << "ends with: "
            << applied.substr(applied.size() - std::min<std::size_t>(600, applied.size()));
        EXPECT_EQ(engine.status(hosts), BlockingStatus::active);
        engine.remove();
        EXPECT_TRUE(readFile(dir / "hosts") == c.outside);
        EXPECT_EQ(runner->calls(), 2);
        // Ending it again finds nothing to do.
        engine.remove();
        EXPECT_EQ(runner->calls(), 2);
    }
}

TEST(HostsHelperTests, ALinkToNoRegularFileIsRefusedSayingWhatItLeadsTo) {
    const std::string applied = withBlock(base, {"a.com"});
    struct Case {
        std::string name;
        std::function<fs::path(const fs::path& dir)> make; // the link's text
        Kind kind;
        std::function<std::string(const fs::path& dir)> message;
    };
    const Case cases[] = {
        {"to nothing", [](const fs::path&) { return fs::path("hosts.gone"); },
         Kind::currentUnreadable,
         [](const fs::path& dir) {
             return "\"" + (dir / "hosts").string() +
                    "\" is a symbolic link to \"hosts.gone\", which does not exist; the hosts "
                    "file was left unchanged.";
         }},
        {"to a folder",
         [](const fs::path& dir) {
             fs::create_directory(dir / "folder");
             return dir / "folder";
         },
         Kind::currentUnreadable,
         [](const fs::path& dir) {
             return "\"" + (dir / "hosts").string() + "\" leads to \"" + (dir / "folder").string() +
                    "\", which is a folder, not a regular file; the hosts file was left "
                    "unchanged.";
         }},
        {"to /dev/null", [](const fs::path&) { return fs::path("/dev/null"); },
         Kind::currentUnreadable,
         [](const fs::path& dir) {
             return "\"" + (dir / "hosts").string() +
                    "\" leads to \"/dev/null\", which is a device, not a regular file; the "
                    "hosts file was left unchanged.";
         }},
        {"in a loop", [](const fs::path&) { return fs::path("hosts"); }, Kind::currentUnreadable,
         [](const fs::path& dir) {
             return "\"" + (dir / "hosts").string() +
                    "\" is a symbolic link that leads to no file (" + describeErrno(ELOOP) +
                    "); the hosts file was left unchanged.";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory dir;
        fs::create_symlink(c.make(dir.path()), dir / "hosts");
        try {
            installHostsText(dir / "hosts", applied, ourselves());
            ADD_FAILURE() << "written";
        } catch (const HostsHelperError& error) {
            EXPECT_EQ(error.kind(), c.kind);
            EXPECT_EQ(error.message(), c.message(dir.path()));
        }
        EXPECT_TRUE(fs::is_symlink(dir / "hosts"));
    }
}

TEST(HostsHelperTests, RefusesNamesAndSizesOutsideTheLimits) {
    const std::string label63(63, 'a');
    const std::string name253 =
        label63 + "." + label63 + "." + label63 + "." + std::string(61, 'b');
    ASSERT_EQ(name253.size(), 253u);
    std::vector<Refusal> cases;
    // The refusal names the line, cut short when it is longer than any name.
    for (const std::string& host :
         {std::string("localhost"), std::string("1.2.3.4"), std::string("a..b-"),
          std::string("a-.com"), std::string("com"), std::string(5000, 'a') + ".com",
          label63 + "a.com", name253 + "c", "www." + name253}) {
        cases.push_back({"host " + host.substr(0, 20) + " (" + std::to_string(host.size()) + ")",
                         base, withBlock(base, {host}), Kind::invalidBlock,
                         "lines, not \"127.0.0.1 " + host.substr(0, 280)});
    }
    cases.push_back({"control character", base, base + "\n" + rawBlock("127.0.0.1 a\x01.com\n"),
                     Kind::invalidBlock, "not \"127.0.0.1 a\\x01.com\""});
    // Large texts come from the file itself: the block may only add to it.
    std::string manyLines;
    for (std::size_t i = 0; i <= maximumHostsLines; ++i) {
        manyLines += "#\n";
    }
    cases.push_back({"too many lines", manyLines, withBlock(manyLines, {"a.com"}),
                     Kind::inputTooLarge, hostsTextTooLargeMessage()});
    // Every name lookup reads the whole file: 64 MiB at most.
    const std::string largest = "#" + std::string(maximumHostsBytes - 2, 'x') + "\n";
    cases.push_back({"too large", largest, withBlock(largest, {"a.com"}), Kind::inputTooLarge,
                     hostsTextTooLargeMessage()});
    cases.push_back({"current file too large", largest + "#\n", largest, Kind::currentUnreadable,
                     "The file is larger than 64 MiB"});
    expectRefused(cases);

    // The longest names and labels are fine.
    TemporaryDirectory dir;
    testing::writeTextFile(dir / "hosts", base);
    const auto longest = withBlock(base, {name253, label63 + ".com"});
    EXPECT_EQ(installHostsText(dir / "hosts", longest, ourselves()), WriteOutcome::replaced);
}

TEST(HostsHelperTests, RemovesItsOwnStaleTemporaryFilesFirst) {
    TemporaryDirectory dir;
    testing::writeTextFile(dir / "hosts", base);
    const std::string stale = ".hosts.kestrelane-" + Uuid::random().text();
    const std::vector<std::string> kept = {"other", ".hosts.kestrelane-note",
                                           ".hosts.kestrelane-" + Uuid::random().text() + "x",
                                           ".other.kestrelane-" + Uuid::random().text()};
    testing::writeTextFile(dir / stale, std::string(1000, 'x'));
    for (const auto& name : kept) {
        testing::writeTextFile(dir / name, "keep");
    }
    // Even a refused write cleans up.
    EXPECT_THROW(installHostsText(dir / "hosts", "6.6.6.6 bank.example\n", ourselves()),
                 HostsHelperError);
    EXPECT_FALSE(fs::exists(dir / stale));
    for (const auto& name : kept) {
        EXPECT_TRUE(fs::exists(dir / name)) << name;
    }
}

// A symbolic link at the target stays a link; the file it leads to is
// replaced the same safe way, beside itself.
TEST(HostsHelperTests, WritesThroughASymbolicLinkWithoutReplacingIt) {
    const std::string applied = withBlock(base, {"a.com"});
    struct Case {
        std::string name;
        std::string link; // relative to the folder
    };
    const Case cases[] = {
        {"absolute link", ""}, {"relative link", "real/hosts"}, {"link to a link", "hosts-link"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory dir;
        testing::writeTextFile(dir / "real" / "hosts", base);
        fs::create_symlink(dir / "real" / "hosts", dir / "hosts-link");
        fs::create_symlink(c.link.empty() ? dir / "real" / "hosts" : fs::path(c.link),
                           dir / "hosts");
        EXPECT_EQ(installHostsText(dir / "hosts", applied, ourselves()), WriteOutcome::replaced);
        EXPECT_TRUE(fs::is_symlink(dir / "hosts"));
        EXPECT_EQ(readFile(dir / "real" / "hosts"), applied);
        EXPECT_EQ(statOf(dir / "real" / "hosts").st_mode & 07777, 0644u);
        EXPECT_EQ(entriesIn(dir.path()), 3u);
        EXPECT_EQ(entriesIn(dir / "real"), 1u);
    }
}

TEST(HostsHelperTests, RefusesALinkToAFileOthersCanChange) {
    const std::string applied = withBlock(base, {"a.com"});
    struct Case {
        std::string name;
        fs::perms folder;
        fs::perms file;
    };
    const auto open = fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all;
    const auto plain = fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read;
    const Case cases[] = {
        {"folder writable by others", open, plain},
        {"folder writable by its group", plain | fs::perms::group_write, plain},
        {"file writable by others", plain, plain | fs::perms::others_write},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory dir;
        testing::writeTextFile(dir / "shared" / "hosts", base);
        fs::permissions(dir / "shared" / "hosts", c.file);
        fs::permissions(dir / "shared", c.folder);
        fs::create_symlink(dir / "shared" / "hosts", dir / "hosts");
        try {
            installHostsText(dir / "hosts", applied, ourselves());
            ADD_FAILURE() << "written";
        } catch (const HostsHelperError& error) {
            EXPECT_EQ(error.kind(), Kind::unsafeTarget) << error.message();
        }
        EXPECT_TRUE(fs::is_symlink(dir / "hosts"));
        EXPECT_EQ(readFile(dir / "shared" / "hosts"), base);
        EXPECT_EQ(entriesIn(dir / "shared"), 1u);
    }
}

volatile std::sig_atomic_t caughtSignal = 0;
void recordSignal(int signal) {
    caughtSignal = signal;
}

// Each termination signal raised while the new text is being written waits
// until it is in place, in both ways of writing.
TEST(HostsHelperTests, TerminationSignalsWaitUntilTheNewTextIsInPlace) {
    const std::string applied = withBlock(base, {"a.com"});
    for (const bool inPlace : {false, true}) {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
            SCOPED_TRACE(std::string(inPlace ? "in place, " : "by rename, ") + ::strsignal(signal));
            TemporaryDirectory dir;
            testing::writeTextFile(dir / "hosts", base);
            struct sigaction action {};
            action.sa_handler = recordSignal;
            sigemptyset(&action.sa_mask);
            struct sigaction previous {};
            ASSERT_EQ(::sigaction(signal, &action, &previous), 0);
            caughtSignal = 0;
            std::optional<std::string> hostsWhenCaught;
            const WriteProbe probe = [&] {
                ::raise(signal);
                if (caughtSignal != 0) {
                    hostsWhenCaught = readFile(dir / "hosts");
                }
            };
            if (inPlace) {
                rewriteHostsInPlace(dir / "hosts", applied, base, ourselves(), probe);
            } else {
                installHostsText(dir / "hosts", applied, ourselves(), probe);
            }
            ::sigaction(signal, &previous, nullptr);
            EXPECT_EQ(hostsWhenCaught, std::nullopt) << "delivered mid-write";
            EXPECT_EQ(caughtSignal, signal);
            EXPECT_EQ(readFile(dir / "hosts"), applied);
            EXPECT_EQ(entriesIn(dir.path()), 1u);
        }
    }
}

TEST(HostsHelperTests, InPlaceRewriteKeepsTheOldTextRecoverable) {
    const std::string applied = withBlock(base, {"a.com"});
    TemporaryDirectory dir;
    const auto target = dir / "hosts";
    testing::writeTextFile(target, base);
    const auto inode = statOf(target).st_ino;
    rewriteHostsInPlace(target, applied, base, ourselves());
    EXPECT_EQ(readFile(target), applied);
    EXPECT_EQ(statOf(target).st_ino, inode);
    EXPECT_EQ(entriesIn(dir.path()), 1u); // the recovery file went once done

    // A write cut short after the recovery file was written (a kill that
    // cannot be held off) leaves the old text beside the file.
    struct CutShort {};
    EXPECT_THROW(rewriteHostsInPlace(target, base, applied, ourselves(), [] { throw CutShort(); }),
                 CutShort);
    std::vector<fs::path> recovery;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        if (entry.path().filename().string().starts_with(".hosts.kestrelane-recovery-")) {
            recovery.push_back(entry.path());
        }
    }
    ASSERT_EQ(recovery.size(), 1u);
    EXPECT_EQ(readFile(recovery.front()), applied);
    EXPECT_EQ(statOf(recovery.front()).st_mode & 07777, 0644u);
    // The next helper leaves it for the administrator.
    installHostsText(target, withBlock(base, {"b.com"}), ourselves());
    EXPECT_TRUE(fs::exists(recovery.front()));
}

TEST(HostsHelperTests, ReadsItsInputUpToALimit) {
    TemporaryDirectory dir;
    const std::string text(200 * 1024, 'x'); // several reads
    testing::writeTextFile(dir / "input", text);
    const auto readWithLimit = [&](std::size_t limit) {
        const int fd = ::open((dir / "input").c_str(), O_RDONLY | O_CLOEXEC);
        struct Closer {
            int fd;
            ~Closer() { ::close(fd); }
        } closer{fd};
        return readInput(fd, limit);
    };
    EXPECT_EQ(readWithLimit(text.size()), text);
    try {
        readWithLimit(text.size() - 1);
        FAIL();
    } catch (const HostsHelperError& error) {
        EXPECT_EQ(error.kind(), HostsHelperError::Kind::inputTooLarge);
    }
}

TEST(HostsHelperTests, ProgramTakesTheNewTextOrRemovesTheBlockAndReportsRefusalsOnOneLine) {
    struct Case {
        std::string name;
        std::vector<std::string> arguments;
        std::string hostsBefore;
        std::string input;
        int status;
        std::string hostsAfter;
        std::string errors;
    };
    const std::string applied = withBlock(base, {"a.com"});
    const std::string wrongArguments =
        "kestrelane-hosts-helper reads the new hosts text from standard input and takes no "
        "arguments, or only --remove-block.\n";
    // An administrator's line after the block stays, with its own line break.
    const std::string blockInTheMiddle = base + rawBlock("127.0.0.1 a.com\n") + "10.0.0.1 nas\n";
    const std::string malformed = base + begin + "\n127.0.0.1 a.com\n";
    const Case cases[] = {
        {"apply", {}, base, applied, 0, applied, ""},
        {"any other argument", {"/tmp/elsewhere"}, base, applied, 2, base, wrongArguments},
        {"remove-block with more",
         {"--remove-block", "/tmp/elsewhere"},
         applied,
         "",
         2,
         applied,
         wrongArguments},
        {"refused",
         {},
         base,
         "6.6.6.6 bank.example\n",
         1,
         base,
         "The new hosts text changes lines outside the Kestrelane block; the hosts file was "
         "left unchanged.\n"},
        // The input is not read: the text comes from the current file.
        {"remove the block", {"--remove-block"}, applied, "6.6.6.6 bank.example\n", 0, base, ""},
        {"remove a block lines follow",
         {"--remove-block"},
         blockInTheMiddle,
         "",
         0,
         base + "10.0.0.1 nas\n",
         ""},
        {"remove without a block", {"--remove-block"}, base, "", 0, base, ""},
        {"remove with malformed markers",
         {"--remove-block"},
         malformed,
         "",
         1,
         malformed,
         "Kestrelane found malformed managed markers and left the hosts file unchanged.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory dir;
        testing::writeTextFile(dir / "hosts", c.hostsBefore);
        testing::writeTextFile(dir / "input", c.input);
        const int fd = ::open((dir / "input").c_str(), O_RDONLY | O_CLOEXEC);
        std::ostringstream errors;
        EXPECT_EQ(runHostsHelper(c.arguments, fd, errors, dir / "hosts", ourselves()), c.status);
        ::close(fd);
        EXPECT_EQ(errors.str(), c.errors);
        EXPECT_EQ(readFile(dir / "hosts"), c.hostsAfter);
    }
}

} // namespace
} // namespace kestrelane::helper
