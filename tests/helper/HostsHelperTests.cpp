#include "core/blocking/DomainRules.h"
#include "core/blocking/HostsBlockingEngine.h"
#include "core/blocking/HostsDocument.h"
#include "core/support/Files.h"
#include "core/support/Uuid.h"
#include "helper/HostsHelper.h"
#include "tests/helper/InProcessHelperRunner.h"
#include "tests/testing/PublishedHostsList.h"
#include "tests/testing/SmallFileSystem.h"
#include "tests/testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
        EXPECT_TRUE(readFile(target) == c.current) << "the target changed";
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
        // Only the block must be ASCII.
        {"Latin-1 in the block", base, base + "\n" + rawBlock("127.0.0.1 m\xFCller.com\n"),
         Kind::invalidBlock, "not \"127.0.0.1 m\\xFCller.com\""},
        {"Latin-1 outside the block written as UTF-8", "# M\xFCller office\n" + base,
         withBlock("# M\xC3\xBCller office\n" + base, {"a.com"}), Kind::changesOutsideBlock},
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
    const std::string lastWords = "The Kestrelane block must come last in the hosts file";
    expectRefused({
        // "nas.local" lands on the END marker's line and becomes a comment.
        {"END marker mid-line", nas, base + "10.0.0.5 nas " + unterminated + "nas.local\n",
         std::nullopt},
        // The "#" stays before BEGIN; the disabled line after END comes alive.
        {"BEGIN marker mid-line", disabled, base + "#" + block + "6.6.6.6 bank.example\n",
         std::nullopt},
        {"block moved to the top", withBlock(base, {"a.com"}), block + base, Kind::invalidBlock,
         lastWords},
        // "localhost" lands on the END marker's line.
        {"block above localhost", base, unterminated + base, std::nullopt},
        {"block between two lines", "a.example\nb.example\n", "a.example\n" + block + "b.example\n",
         Kind::invalidBlock, lastWords},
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

// A block that is not as the engine writes it, with every line outside it
// kept, is refused in words about the block: the administrator's lines, which
// the message would send its reader to, are as they were.
TEST(HostsHelperTests, ABlockChangedInsideIsRefusedInWordsAboutTheBlock) {
    const std::string latin1 = "# M\xFCller office\r\n" + base;
    const std::string current = withBlock(latin1, {"a.com", "b.com"});
    const std::string order = "The Kestrelane block must list each host name once, in sorted order";
    const std::string last = "The Kestrelane block must come last in the hosts file";
    expectRefused({
        {"lines out of order", current,
         latin1 + "\n" + rawBlock("127.0.0.1 b.com\n127.0.0.1 a.com\n"), Kind::invalidBlock, order},
        {"a line twice", current,
         latin1 + "\n" + rawBlock("127.0.0.1 a.com\n127.0.0.1 a.com\n127.0.0.1 b.com\n"),
         Kind::invalidBlock, order},
        {"no line break after the END marker", latin1, current.substr(0, current.size() - 1),
         Kind::invalidBlock, last},
    });
}

// Through the engine and the helper's own checks, as blocking runs: whatever
// the file's bytes and line endings, each start and end keeps every byte outside the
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
    const std::string mixed =
        "127.0.0.1 localhost\r\n# M\xFCller office\n10.0.0.1 nas.lan\r\n# \xE9t\xE9\r"
        "192.168.1.9 printer.lan";
    const std::string noText = std::string("# \0\xFF\xFE\xC0\xAF\xED\xA0\x80\n", 11);
    const Case cases[] = {
        // Old hosts files carry comments in the encodings of their day.
        {"a Latin-1 comment", "127.0.0.1 localhost\n# M\xFCller office\n",
         "127.0.0.1 localhost\n# M\xFCller office\n"},
        {"Latin-1, mixed line ends, no final line break", mixed, mixed},
        {"bytes that are no text", noText + "127.0.0.1 localhost\n",
         noText + "127.0.0.1 localhost\n"},
        {"stale CRLF block between Latin-1 lines",
         "# M\xFCller\r\n" + crlfBlock + "\r\n# \xE9t\xE9\n", "# M\xFCller\r\n# \xE9t\xE9\n"},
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

// Before, the limits held the new text as a whole, so a file near them could
// never take a block: one of 1,999,999 lines was refused once the block's
// lines were added. They hold the administrator's text now, and the block
// has room of its own.
TEST(HostsHelperTests, TheEngineAndTheHelperBlockBesideAFileJustWithinTheLimits) {
    std::string lines;
    for (std::size_t i = 0; i + 1 < maximumHostsLines; ++i) {
        lines += i % 2 == 0 ? "0.0.0.0 a.test\n" : "#\n";
    }
    TemporaryDirectory dir;
    testing::writeTextFile(dir / "hosts", lines);
    const auto runner = std::make_shared<testing::InProcessHelperRunner>();
    HostsBlockingEngine engine(dir / "hosts", dir / "Backups", runner);
    const auto hosts = DomainRules::expandedHosts({"a.com", "b.com"});
    engine.apply(hosts);
    EXPECT_EQ(engine.status(hosts), BlockingStatus::active);
    engine.remove();
    EXPECT_TRUE(readFile(dir / "hosts") == lines);
    EXPECT_EQ(runner->calls(), 2);

    // One line more is the file's own limit, and the refusal names the file.
    testing::writeTextFile(dir / "hosts", lines + "#\n#\n");
    try {
        engine.apply(hosts);
        ADD_FAILURE() << "blocked";
    } catch (const BlockingError& error) {
        EXPECT_EQ(error.message(), "Could not update the hosts file: \"" +
                                       (dir / "hosts").string() +
                                       "\" is too large (more than 64 MiB or 2,000,000 lines "
                                       "outside the Kestrelane block); the hosts file was left "
                                       "unchanged.");
    }
    EXPECT_EQ(runner->calls(), 2);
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
    // The limits hold the administrator's text and the block apart: the
    // file's own text beyond them is refused naming the file.
    const std::string ownTooLarge = "\" is too large (more than 64 MiB or 2,000,000 lines outside "
                                    "the Kestrelane block); the hosts file was left unchanged.";
    std::string manyLines;
    for (std::size_t i = 0; i <= maximumHostsLines; ++i) {
        manyLines += "#\n";
    }
    cases.push_back({"a line more than the limit outside the block", manyLines,
                     withBlock(manyLines, {"a.com"}), Kind::currentTooLarge, ownTooLarge});
    const std::string tooLarge = "#" + std::string(maximumHostsBytes - 1, 'x') + "\n";
    cases.push_back({"a byte more than the limit outside the block", tooLarge,
                     withBlock(tooLarge, {"a.com"}), Kind::currentTooLarge, ownTooLarge});
    // A block beyond the limits is refused before its lines are read.
    std::string longBlock = begin + "\n";
    for (std::size_t i = 0; i < maximumHostsLines; ++i) {
        longBlock += "127.0.0.1 a.com\n";
    }
    longBlock += end + "\n";
    cases.push_back({"a block of more lines than the limit", base, base + "\n" + longBlock,
                     Kind::inputTooLarge, hostsBlockTooLargeMessage()});
    cases.push_back({"current file too large", std::string(maximumHostsTextBytes + 1, '#'), base,
                     Kind::currentUnreadable, "The file is larger than 128 MiB"});
    expectRefused(cases);

    // The longest names and labels are fine, and so is a block beside a file
    // at the limits.
    const std::string largest = "#" + std::string(maximumHostsBytes - 2, 'x') + "\n";
    const std::string longestLines = manyLines.substr(2);
    for (const std::string* text : {&base, &largest, &longestLines}) {
        SCOPED_TRACE(text->size());
        TemporaryDirectory dir;
        testing::writeTextFile(dir / "hosts", *text);
        const auto longest = withBlock(*text, {name253, label63 + ".com"});
        EXPECT_EQ(installHostsText(dir / "hosts", longest, ourselves()), WriteOutcome::replaced);
        EXPECT_TRUE(readFile(dir / "hosts") == longest);
    }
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
            const WriteProbe probe = [&](WriteStep) {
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

// A stop signal (Ctrl-Z in the terminal that runs the helper, or one sent to
// it) that arrives while the new text is being written stops the writer only
// once the text is in place: stopped mid-way, it would leave the file torn for
// as long as it stays stopped.
TEST(HostsHelperTests, StopSignalsWaitUntilTheNewTextIsInPlace) {
    const std::string applied = withBlock(base, {"a.com"});
    for (const bool inPlace : {false, true}) {
        for (const int signal : {SIGTSTP, SIGTTIN, SIGTTOU}) {
            SCOPED_TRACE(std::string(inPlace ? "in place, " : "by rename, ") + ::strsignal(signal));
            TemporaryDirectory dir;
            testing::writeTextFile(dir / "hosts", base);
            const WriteStep midWrite =
                inPlace ? WriteStep::halfRewritten : WriteStep::newFileWritten;
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                // A process group of its own, whose parent is outside it: the
                // kernel drops these signals in a group without one.
                ::setpgid(0, 0);
                const WriteProbe probe = [&](WriteStep step) {
                    if (step == midWrite) {
                        ::raise(signal);
                    }
                };
                try {
                    if (inPlace) {
                        rewriteHostsInPlace(dir / "hosts", applied, base, ourselves(), probe);
                    } else {
                        installHostsText(dir / "hosts", applied, ourselves(), probe);
                    }
                } catch (...) {
                    ::_exit(1);
                }
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
            ASSERT_TRUE(WIFSTOPPED(status)) << "the stop signal never arrived";
            // Where it stopped: the new text whole, nothing beside it.
            EXPECT_EQ(readFile(dir / "hosts"), applied);
            EXPECT_EQ(entriesIn(dir.path()), 1u);
            ::kill(pid, SIGCONT);
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
    }
}

// The names of our own files beside the hosts file in `folder`.
std::vector<std::string> ownFilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".hosts.kestrelane-")) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

const std::vector<std::string> bothCopies = {".hosts.kestrelane-incoming",
                                             ".hosts.kestrelane-recovery"};

TEST(HostsHelperTests, InPlaceRewriteKeepsBothTextsUntilTheNewOneIsOnDisk) {
    const std::string applied = withBlock(base, {"a.com"});
    TemporaryDirectory dir;
    const auto target = dir / "hosts";
    testing::writeTextFile(target, base);
    const auto inode = statOf(target).st_ino;
    std::map<WriteStep, std::vector<std::string>> seen;
    rewriteHostsInPlace(target, applied, base, ourselves(), [&](WriteStep step) {
        seen[step] = ownFilesIn(dir.path());
        if (step == WriteStep::copiesKept) {
            EXPECT_EQ(readFile(dir / ".hosts.kestrelane-incoming"), applied);
            EXPECT_EQ(readFile(dir / ".hosts.kestrelane-recovery"), base);
            EXPECT_EQ(statOf(dir / ".hosts.kestrelane-recovery").st_mode & 07777, 0644u);
        }
    });
    EXPECT_EQ(readFile(target), applied);
    EXPECT_EQ(statOf(target).st_ino, inode);
    EXPECT_EQ(entriesIn(dir.path()), 1u); // the copies went once done
    const std::map<WriteStep, std::vector<std::string>> expected = {
        {WriteStep::copiesKept, bothCopies},
        {WriteStep::halfRewritten, bothCopies},
        {WriteStep::rewritten, bothCopies},
    };
    EXPECT_EQ(seen, expected);
}

// Containers bind-mount /etc/hosts, so the helper rewrites it in place. Each
// helper here is killed (SIGKILL, which cannot be held off) at one point of
// that rewrite, in a private mount namespace in which the target is a mount
// point, and the next one starts from what it left. However often that
// happens, at most one copy of each text lies beside the file, and the next
// helper puts the old text back where the file was left torn, keeps the new
// one where it was written whole, and removes the copies.
TEST(HostsHelperTests, HelpersKilledMidRewriteLeaveOneCopyEachThatTheNextOneSettles) {
    if (const auto reason = testing::smallFileSystemUnavailable()) {
        GTEST_SKIP() << "Needs a private mount namespace: " << *reason;
    }
    // A block much longer than the rest, so that half of the new text ends
    // inside it.
    const std::string rest = base;
    TemporaryDirectory dir;
    const auto target = dir / "hosts";
    testing::writeTextFile(target, withBlock(rest, {"start.com"}));
    const WriteStep steps[] = {WriteStep::copiesKept, WriteStep::halfRewritten,
                               WriteStep::rewritten};
    std::string settled = readFile(target); // what the file holds once settled
    int round = 0;
    for (int repeat = 0; repeat < 3; ++repeat) {
        for (const WriteStep killedAt : steps) {
            SCOPED_TRACE("round " + std::to_string(round));
            // Each round's new text has a block of its own names and length.
            std::vector<std::string> hosts;
            for (int i = 0; i < 20 + (round * 7) % 13; ++i) {
                hosts.push_back("site" + std::to_string(round) + "-" + std::to_string(i) + ".com");
            }
            ++round;
            const std::string next = withBlock(rest, hosts);
            const std::string report = testing::reportFromChild([&]() -> std::string {
                if (::unshare(CLONE_NEWNS) != 0 ||
                    ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                    ::mount(target.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
                    return "could not bind the target over itself\n";
                }
                installHostsText(target, next, ourselves(), [&](WriteStep step) {
                    if (step == killedAt) {
                        ::raise(SIGKILL);
                    }
                });
                return "the helper was not killed\n";
            });
            EXPECT_EQ(report, "the child ended with status " + std::to_string(SIGKILL) + "\n");
            EXPECT_EQ(ownFilesIn(dir.path()), bothCopies);
            EXPECT_EQ(readFile(dir / ".hosts.kestrelane-recovery"), settled);
            EXPECT_EQ(readFile(dir / ".hosts.kestrelane-incoming"), next);
            const std::string left = readFile(target);
            if (killedAt == WriteStep::halfRewritten) {
                EXPECT_NE(left, settled);
                EXPECT_NE(left, next);
            } else {
                EXPECT_EQ(left, killedAt == WriteStep::rewritten ? next : settled);
            }
            // What the next helper makes of it.
            if (killedAt == WriteStep::rewritten) {
                settled = next;
            }
        }
    }
    settleInterruptedRewrite(target, ourselves());
    EXPECT_TRUE(readFile(target) == settled);
    EXPECT_EQ(ownFilesIn(dir.path()), std::vector<std::string>{});

    // A helper killed while it puts the old text back leaves the recovery
    // copy alone, which the next one puts back again.
    const std::string torn = settled.substr(0, settled.size() / 2);
    testing::writeTextFile(target, torn);
    testing::writeTextFile(dir / ".hosts.kestrelane-recovery", settled);
    installHostsText(target, withBlock(rest, {"after.com"}), ourselves());
    EXPECT_EQ(readFile(target), withBlock(rest, {"after.com"}));
    EXPECT_EQ(ownFilesIn(dir.path()), std::vector<std::string>{});
}

// A rewrite in place cut short leaves the file torn, most often with a BEGIN
// marker and no END. The engine then makes its change to the text the helper
// will put back, and sends it even when it changes nothing, so that the
// helper runs, settles the copies and writes.
TEST(HostsHelperTests, TheEngineChangesTheTextThatTheHelperPutsBack) {
    struct Case {
        std::string name;
        std::function<void(HostsBlockingEngine&)> change;
        std::vector<std::string> hosts; // after the change
    };
    const Case cases[] = {
        {"apply", [](HostsBlockingEngine& engine) { engine.apply({"b.com"}); }, {"b.com"}},
        {"remove, which changes nothing", [](HostsBlockingEngine& engine) { engine.remove(); }, {}},
    };
    // The old text is put back as it was, whatever its bytes.
    for (const std::string& old : {base, "# M\xFCller office\r\n" + base}) {
        const std::string next = withBlock(old, {"a.com", "www.a.com"});
        const std::string torn = next.substr(0, old.size() + 30);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            TemporaryDirectory dir;
            testing::writeTextFile(dir / "hosts", torn);
            testing::writeTextFile(dir / ".hosts.kestrelane-incoming", next);
            testing::writeTextFile(dir / ".hosts.kestrelane-recovery", old);
            const auto runner = std::make_shared<testing::InProcessHelperRunner>();
            HostsBlockingEngine engine(dir / "hosts", dir / "Backups", runner);
            c.change(engine);
            EXPECT_EQ(readFile(dir / "hosts"), c.hosts.empty() ? old : withBlock(old, c.hosts));
            EXPECT_EQ(runner->calls(), 1);
            EXPECT_EQ(ownFilesIn(dir.path()), std::vector<std::string>{});
        }
    }
}

// The copies are settled under the helper's lock before the file is read,
// whatever the helper was asked to do, and a link or anything but a regular
// file under their names is removed, never followed.
TEST(HostsHelperTests, SettlesTheCopiesOfAnInterruptedRewriteFirst) {
    const std::string old = withBlock(base, {"a.com"});
    const std::string next = withBlock(base, {"b.com", "c.com", "d.com"});
    const std::string torn = next.substr(0, next.size() - 20); // cut past the old end
    ASSERT_GT(torn.size(), old.size());
    struct Case {
        std::string name;
        std::string hosts;                   // the file as the killed helper left it
        std::optional<std::string> incoming; // its copies
        std::optional<std::string> recovery;
        std::string settled; // what the file holds before this helper's own change
    };
    const std::string edited = base + "10.0.0.7 printer.lan\n";
    const Case cases[] = {
        {"killed before writing", old, next, old, old},
        {"killed once written", next, next, old, next},
        {"killed mid-write", torn, next, old, old},
        {"killed putting the old text back", torn.substr(0, 40), std::nullopt, old, old},
        {"changed by someone since", edited, next, old, edited},
        {"a new text alone", old, next, std::nullopt, old},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory dir;
        testing::writeTextFile(dir / "hosts", c.hosts);
        if (c.incoming) {
            testing::writeTextFile(dir / ".hosts.kestrelane-incoming", *c.incoming);
        }
        if (c.recovery) {
            testing::writeTextFile(dir / ".hosts.kestrelane-recovery", *c.recovery);
        }
        // The engine asks for the change from the text it will find.
        const std::string asked = HostsDocument(c.settled).removingManagedBlock();
        installHostsText(dir / "hosts", asked, ourselves());
        EXPECT_EQ(readFile(dir / "hosts"), asked);
        EXPECT_EQ(entriesIn(dir.path()), 1u);
    }

    TemporaryDirectory dir;
    testing::writeTextFile(dir / "hosts", old);
    testing::writeTextFile(dir / "elsewhere", "not ours");
    fs::create_symlink(dir / "elsewhere", dir / ".hosts.kestrelane-recovery");
    fs::create_directory(dir / ".hosts.kestrelane-incoming");
    settleInterruptedRewrite(dir / "hosts", ourselves());
    EXPECT_EQ(readFile(dir / "hosts"), old);
    EXPECT_EQ(readFile(dir / "elsewhere"), "not ours");
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / ".hosts.kestrelane-recovery")));
}

// A recovery copy is put back only when the helper could have written it and
// nobody else could have changed it since: a regular file of root's (here, of
// the test's user) with one link that group and others may not write. Where
// the hosts file's folder is open to all but sticky (as /tmp, which a link at
// the hosts file may lead into), anyone can leave a file at that name, or a
// hard link to a file elsewhere. Such a file is removed unread, and the
// engine, which makes its change to the text the helper will put back, does
// not take it up either.
TEST(HostsHelperTests, PutsBackOnlyARecoveryCopyThatRootKept) {
    const std::string planted = "6.6.6.6 bank.example\n" + base;
    const uid_t other = 65534;
    struct Case {
        std::string name;
        bool needsRoot;
        std::function<void(const fs::path& copy)> plant;
    };
    const auto plantedFile = [&](mode_t mode, std::optional<uid_t> owner) {
        return [&planted, mode, owner](const fs::path& copy) {
            testing::writeTextFile(copy, planted);
            ASSERT_EQ(::chmod(copy.c_str(), mode), 0);
            if (owner) {
                ASSERT_EQ(::chown(copy.c_str(), *owner, *owner), 0);
            }
        };
    };
    const Case cases[] = {
        {"another user's, open to all", true, plantedFile(0666, other)},
        {"another user's", true, plantedFile(0644, other)},
        {"others may write it", false, plantedFile(0666, std::nullopt)},
        {"the group may write it", false, plantedFile(0664, std::nullopt)},
        {"a hard link to a file elsewhere", false,
         [&](const fs::path& copy) {
             plantedFile(0644, std::nullopt)(copy.parent_path() / "elsewhere");
             fs::create_hard_link(copy.parent_path() / "elsewhere", copy);
         }},
        {"a symbolic link", false,
         [&](const fs::path& copy) {
             plantedFile(0644, std::nullopt)(copy.parent_path() / "elsewhere");
             fs::create_symlink("elsewhere", copy);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) {
            continue; // only root can give a file to another user
        }
        TemporaryDirectory dir;
        testing::writeTextFile(dir / "hosts", base);
        c.plant(dir / ".hosts.kestrelane-recovery");
        const auto runner = std::make_shared<testing::InProcessHelperRunner>();
        HostsBlockingEngine engine(dir / "hosts", dir / "Backups", runner);
        engine.apply({"a.com"});
        EXPECT_EQ(readFile(dir / "hosts"), withBlock(base, {"a.com"}));
        EXPECT_EQ(ownFilesIn(dir.path()), std::vector<std::string>{});
        if (fs::exists(dir / "elsewhere")) {
            EXPECT_EQ(readFile(dir / "elsewhere"), planted);
        }
    }
}

// A folder at either copy's name once made every later rewrite in place fail
// with "Is a directory". An empty one is removed; one with files in it, which
// the helper did not make and does not delete, is named in the refusal of a
// rewrite in place, and stands in the way of nothing else.
TEST(HostsHelperTests, AFolderAtACopysNameIsRemovedOrNamedInTheRefusal) {
    if (const auto reason = testing::smallFileSystemUnavailable()) {
        GTEST_SKIP() << "Needs a private mount namespace: " << *reason;
    }
    const std::string applied = withBlock(base, {"a.com"});
    for (const std::string& name : bothCopies) {
        for (const bool withFiles : {false, true}) {
            for (const bool inPlace : {true, false}) {
                SCOPED_TRACE(name + (withFiles ? ", a folder with files" : ", an empty folder") +
                             (inPlace ? ", in place" : ", by rename"));
                TemporaryDirectory dir;
                const auto target = dir / "hosts";
                testing::writeTextFile(target, base);
                fs::create_directory(dir / name);
                if (withFiles) {
                    testing::writeTextFile(dir / name / "notes", "kept");
                }
                const std::string report = testing::reportFromChild([&]() -> std::string {
                    if (inPlace &&
                        (::unshare(CLONE_NEWNS) != 0 ||
                         ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                         ::mount(target.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0)) {
                        return "could not bind the target over itself\n";
                    }
                    installHostsText(target, applied, ourselves());
                    return "";
                });
                if (withFiles && inPlace) {
                    EXPECT_EQ(report, "threw: \"" + (dir / name).string() +
                                          "\" is a folder that the helper could not replace (Is "
                                          "a directory), and it keeps a copy of the hosts file "
                                          "there while it rewrites it in place; the hosts file "
                                          "was left unchanged. Remove it and try again.");
                    EXPECT_EQ(readFile(target), base);
                } else {
                    EXPECT_EQ(report, "");
                    EXPECT_EQ(readFile(target), applied);
                }
                EXPECT_EQ(ownFilesIn(dir.path()),
                          withFiles ? std::vector<std::string>{name} : std::vector<std::string>{});
                if (withFiles) {
                    EXPECT_EQ(readFile(dir / name / "notes"), "kept");
                }
            }
        }
    }
}

// Once the text from before an interrupted write is back, a refusal of the
// change asked for says so, rather than that the file was left unchanged.
TEST(HostsHelperTests, ARefusalAfterAPutBackSaysTheOldTextWentBack) {
    const std::string old = withBlock(base, {"a.com"});
    const std::string next = withBlock(base, {"b.com", "c.com", "d.com"});
    TemporaryDirectory dir;
    testing::writeTextFile(dir / "hosts", next.substr(0, next.size() - 20)); // torn
    testing::writeTextFile(dir / ".hosts.kestrelane-incoming", next);
    testing::writeTextFile(dir / ".hosts.kestrelane-recovery", old);
    try {
        installHostsText(dir / "hosts", "6.6.6.6 bank.example\n", ourselves());
        FAIL() << "not refused";
    } catch (const HostsHelperError& error) {
        EXPECT_EQ(error, HostsHelperError(Kind::failedAfterPutBack,
                                          "The new hosts text changes lines outside the Kestrelane "
                                          "block; the hosts file was left unchanged. Before that, "
                                          "the helper put back the text \"" +
                                              (dir / "hosts").string() +
                                              "\" held before an interrupted write; nothing else "
                                              "was written."));
    }
    EXPECT_EQ(readFile(dir / "hosts"), old);
    EXPECT_EQ(ownFilesIn(dir.path()), std::vector<std::string>{});
}

// Helpers before this one left a recovery copy of its own name for every
// rewrite cut short; they go once the file has been checked, and not before.
TEST(HostsHelperTests, RemovesTheRecoveryCopiesOfOlderHelpersOnceTheFileIsChecked) {
    TemporaryDirectory dir;
    testing::writeTextFile(dir / "hosts", base + end + "\n"); // malformed
    std::vector<std::string> older;
    for (int i = 0; i < 3; ++i) {
        older.push_back(".hosts.kestrelane-recovery-" + Uuid::random().text());
        testing::writeTextFile(dir / older.back(), base);
    }
    EXPECT_THROW(installHostsText(dir / "hosts", withBlock(base, {"a.com"}), ourselves()),
                 HostsDocumentError);
    EXPECT_EQ(entriesIn(dir.path()), 4u);

    testing::writeTextFile(dir / "hosts", base);
    installHostsText(dir / "hosts", withBlock(base, {"a.com"}), ourselves());
    EXPECT_EQ(entriesIn(dir.path()), 1u);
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
         // On one line, naming the file ("{hosts}") and the line to mend.
         "Kestrelane found malformed managed markers and left the hosts file unchanged. "
         "{hosts}, line 3: " +
             begin + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory dir;
        testing::writeTextFile(dir / "hosts", c.hostsBefore);
        testing::writeTextFile(dir / "input", c.input);
        const int fd = ::open((dir / "input").c_str(), O_RDONLY | O_CLOEXEC);
        std::ostringstream errors;
        EXPECT_EQ(runHostsHelper(c.arguments, fd, errors, dir / "hosts", ourselves(),
                                 HelperLockPlace{dir / "lock"}),
                  c.status);
        ::close(fd);
        std::string expectedErrors = c.errors;
        if (const auto at = expectedErrors.find("{hosts}"); at != std::string::npos) {
            expectedErrors.replace(at, 7, (dir / "hosts").string());
        }
        EXPECT_EQ(errors.str(), expectedErrors);
        EXPECT_EQ(readFile(dir / "hosts"), c.hostsAfter);
    }
}

} // namespace
} // namespace kestrelane::helper
