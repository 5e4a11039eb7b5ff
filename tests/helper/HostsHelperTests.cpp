#include "HostsHelper.h"
#include "blocking/HostsDocument.h"
#include "support/Files.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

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

TEST(HostsHelperTests, RefusesEverythingButTheManagedBlockChanging) {
    using Kind = HostsHelperError::Kind;
    struct Case {
        std::string name;
        std::string current;
        std::string replacement;
        std::optional<Kind> kind; // none: the document's marker error
    };
    const Case cases[] = {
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
         base + "\n" + begin + " x\n127.0.0.1 a.com\n" + end + "\n", Kind::invalidBlock},
        {"not UTF-8", base, base + "\n" + rawBlock("127.0.0.1 \xFF.com\n"), Kind::notUtf8},
        {"malformed markers in the new text", base, base + "\n" + begin + "\n", std::nullopt},
        {"malformed markers in the current file", base + end + "\n", withBlock(base, {"a.com"}),
         std::nullopt},
    };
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
        } catch (const HostsDocumentError&) {
            EXPECT_EQ(c.kind, std::nullopt);
        }
        EXPECT_EQ(readFile(target), c.current);
        EXPECT_EQ(statOf(target).st_ino, before.st_ino);
        EXPECT_EQ(entriesIn(dir.path()), 1u);
    }

    TemporaryDirectory dir;
    try {
        installHostsText(dir / "missing", base, ourselves());
        FAIL();
    } catch (const HostsHelperError& error) {
        EXPECT_EQ(error.kind(), Kind::currentUnreadable);
    }
    EXPECT_FALSE(fs::exists(dir / "missing"));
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

TEST(HostsHelperTests, ProgramTakesNoArgumentsAndReportsRefusalsOnOneLine) {
    struct Case {
        std::string name;
        std::vector<std::string> arguments;
        std::string input;
        int status;
        std::string hostsAfter;
        std::string errors;
    };
    const std::string applied = withBlock(base, {"a.com"});
    const Case cases[] = {
        {"apply", {}, applied, 0, applied, ""},
        {"any argument",
         {"/tmp/elsewhere"},
         applied,
         2,
         base,
         "kestrelane-hosts-helper takes no arguments; it reads the new hosts text from standard "
         "input.\n"},
        {"refused",
         {},
         "6.6.6.6 bank.example\n",
         1,
         base,
         "The new hosts text changes lines outside the Kestrelane block; the hosts file was "
         "left unchanged.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory dir;
        testing::writeTextFile(dir / "hosts", base);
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
