#include "core/blocking/HostsDocument.h"

#include <gtest/gtest.h>

namespace kestrelane {
namespace {

const std::string begin(HostsDocument::beginMarker);
const std::string end(HostsDocument::endMarker);

std::string block(const std::vector<std::string>& hosts) {
    std::string text = begin + "\n";
    for (const auto& host : hosts) {
        text += "127.0.0.1 " + host + "\n";
    }
    return text + end;
}

TEST(HostsDocumentTests, ApplyingPutsTheBlockAtTheEndAndKeepsTheRest) {
    struct Case {
        std::string name;
        std::string input;
        std::vector<std::string> hosts;
        std::string expected;
    };
    const Case cases[] = {
        {"empty text", "", {"a.com"}, block({"a.com"}) + "\n"},
        {"no final line break",
         "127.0.0.1 localhost",
         {"a.com"},
         "127.0.0.1 localhost\n" + block({"a.com"}) + "\n"},
        {"final line break",
         "127.0.0.1 localhost\n",
         {"a.com"},
         "127.0.0.1 localhost\n\n" + block({"a.com"}) + "\n"},
        {"order and repeats",
         "x\n",
         {"b.com", "a.com", "b.com", "www.a.com"},
         "x\n\n" + block({"a.com", "b.com", "www.a.com"}) + "\n"},
        {"empty list", "x\n", {}, "x\n\n" + block({}) + "\n"},
        {"replaces an existing block",
         "x\n\n" + block({"old.com"}) + "\n",
         {"new.com"},
         "x\n\n" + block({"new.com"}) + "\n"},
        {"moves a block from the middle",
         "a\n" + block({"old.com"}) + "\nb\n",
         {"new.com"},
         "a\nb\n\n" + block({"new.com"}) + "\n"},
        {"CRLF lines stay as they are",
         "a\r\nb\r\n",
         {"c.com"},
         "a\r\nb\r\n\n" + block({"c.com"}) + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string applied = HostsDocument(c.input).applying(c.hosts);
        EXPECT_EQ(applied, c.expected);
        // Applying the same hosts again changes nothing.
        EXPECT_EQ(HostsDocument(applied).applying(c.hosts), applied);
    }
}

TEST(HostsDocumentTests, RemovingUndoesApplyingByteForByte) {
    const std::string texts[] = {
        "",
        "127.0.0.1 localhost",
        "127.0.0.1 localhost\n",
        "127.0.0.1 localhost\n\n\n",
        "\n",
        "# comment only",
        "a\r\nb\r\n",
        "a\r\nb",
        "a\r",
        "\r\n",
        "::1 localhost ip6-localhost\n127.0.1.1 machine\n# trailing spaces   ",
        "# M\xFCller office\r\n10.0.0.1 nas.lan\n# \xE9t\xE9\r192.168.1.9 printer.lan",
    };
    for (const auto& text : texts) {
        const std::string applied = HostsDocument(text).applying({"a.com", "www.a.com"});
        EXPECT_EQ(HostsDocument(applied).removingManagedBlock(), text) << text;
        EXPECT_EQ(HostsDocument(text).removingManagedBlock(), text) << text;
    }
}

TEST(HostsDocumentTests, RemovingTakesOneLineBreakWithTheBlock) {
    const std::pair<std::string, std::string> cases[] = {
        {"a\n" + block({"x.com"}) + "\nb\n", "a\nb\n"},
        {block({"x.com"}) + "\nb\n", "b\n"},
        {"a\n" + block({"x.com"}) + "\n", "a"},
        {"a\n\n" + block({"x.com"}) + "\n", "a\n"},
        {"a\n" + block({"x.com"}), "a"},
        {block({"x.com"}), ""},
        {block({"x.com"}) + "\n", ""},
        // The lines around a block in the middle keep their own line breaks.
        {"a\r\n" + block({"x.com"}) + "\nb\r\n", "a\r\nb\r\n"},
        {"a\n" + block({"x.com"}) + "\r\nb\n", "a\nb\n"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(HostsDocument(input).removingManagedBlock(), expected) << input;
    }
}

// A file an editor saved with CRLF endings, the block's lines included: the
// block goes with its own CR LF breaks, and no stray CR is left behind.
TEST(HostsDocumentTests, ABlockSavedWithCrlfEndingsGoesWithItsLineBreaks) {
    const auto crlf = [](const std::vector<std::string>& hosts) {
        std::string text = begin + "\r\n";
        for (const auto& host : hosts) {
            text += "127.0.0.1 " + host + "\r\n";
        }
        return text + end;
    };
    const std::pair<std::string, std::string> cases[] = {
        {"a\r\nb\r\n\r\n" + crlf({"x.com"}) + "\r\n", "a\r\nb\r\n"},
        {"a\r\n" + crlf({"x.com"}) + "\r\n", "a"},
        {"a\r\n" + crlf({"x.com"}) + "\r", "a"},
        {"a\r\n" + crlf({"x.com"}), "a"},
        {crlf({"x.com"}) + "\r\nb\r\n", "b\r\n"},
        {"a\r\n" + crlf({"x.com"}) + "\r\nb\r\n", "a\r\nb\r\n"},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input);
        const HostsDocument document(input);
        EXPECT_EQ(document.removingManagedBlock(), expected);
        EXPECT_EQ(document.managedHosts(), std::set<std::string>{"x.com"});
        // A new block replaces the old one at the end, with LF endings.
        EXPECT_EQ(document.applying({"y.com"}), HostsDocument(expected).applying({"y.com"}));
    }
}

// Every operation refuses, naming the first line whose marker is out of
// place: what the user has to mend.
TEST(HostsDocumentTests, MalformedMarkersFailEveryOperationNamingTheLine) {
    struct Case {
        std::string name;
        std::string text;
        std::size_t line;
        std::string shown;
    };
    const Case cases[] = {
        {"BEGIN only", "a\n" + begin + "\n127.0.0.1 x.com\n", 2, begin},
        {"END only", "a\n127.0.0.1 x.com\n" + end + "\n", 3, end},
        {"two pairs", block({"a.com"}) + "\n" + block({"b.com"}) + "\n", 4, begin},
        {"two BEGIN, one END", begin + "\n" + block({"a.com"}) + "\n", 2, begin},
        {"END before BEGIN", end + "\n127.0.0.1 x.com\n" + begin + "\n", 1, end},
        {"END after the block", block({"a.com"}) + "\n" + end + "\n", 4, end},
        // A marker counts only as a whole line: text before or after it on
        // its line, an administrator's comment included, is no block.
        {"BEGIN at the end of a line",
         "127.0.0.1 localhost " + begin + "\n127.0.0.1 x.com\n" + end + "\n10.0.0.1 nas.lan\n", 1,
         "127.0.0.1 localhost " + begin},
        {"BEGIN in a comment", "# note: " + begin + "\n127.0.0.1 x.com\n" + end + "\n", 1,
         "# note: " + begin},
        {"text after BEGIN", begin + " x\n127.0.0.1 x.com\n" + end + "\n", 1, begin + " x"},
        {"space after END", block({"x.com"}) + " \nb\n", 3, end + " "},
        {"END at the end of a line", begin + "\n127.0.0.1 x.com # " + end + "\n", 2,
         "127.0.0.1 x.com # " + end},
        {"CR inside the END line", block({"x.com"}) + "\rb\n", 3, end + "\\x0Db"},
        {"lone marker in a line", "127.0.0.1 localhost " + begin + "\n", 1,
         "127.0.0.1 localhost " + begin},
        // The line break's CR is not part of the line; a tab is shown written out.
        {"CRLF lines", "a\r\nb\r\n\t" + begin + "\r\n", 3, "\\x09" + begin},
        {"the last line without a line break", "a\n" + end, 2, end},
        {"a long line is cut", std::string(300, '#') + begin + "\n" + end + "\n", 1,
         std::string(HostsDocumentError::shownLineLimit, '#') + "..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HostsDocument document(c.text);
        EXPECT_THROW(document.applying({"a.com"}), HostsDocumentError);
        EXPECT_THROW(document.removingManagedBlock(), HostsDocumentError);
        try {
            document.managedHosts();
            ADD_FAILURE() << "no error";
        } catch (const HostsDocumentError& error) {
            EXPECT_EQ(error.kind(), HostsDocumentError::Kind::malformedManagedMarkers);
            EXPECT_EQ(error.place(), (HostsDocumentError::Place{c.line, c.shown}));
            EXPECT_EQ(error.message(), std::string(HostsDocumentError::malformedMessage) +
                                           "\nLine " + std::to_string(c.line) + ": " + c.shown);
            // Named with the file it came from, the sentence stays as it is.
            EXPECT_EQ(error.inFile("/etc/hosts").message(),
                      "Kestrelane found malformed managed markers and left the hosts file "
                      "unchanged.\n/etc/hosts, line " +
                          std::to_string(c.line) + ": " + c.shown);
        }
    }
    EXPECT_EQ(HostsDocumentError().message(),
              "Kestrelane found malformed managed markers and left the hosts file unchanged.");
}

// Before, removing a block that began in the middle of a line could join the
// text either side of it into a new marker: the hosts file then held a stray
// marker, and every later change was refused. Such a text is refused as it
// is, or what remains of it holds no marker and a block written again reads
// back as written.
TEST(HostsDocumentTests, RemovingABlockNeverJoinsTheTextAroundItIntoAMarker) {
    const std::string cases[] = {
        "x # BEGIN KEST" + block({"a.com"}) + "\nRELANE MANAGED BLOCK\n",
        "127.0.0.1 localhost # END KESTRELANE " + block({"a.com"}) + "\nMANAGED BLOCK\n",
        // As the fuzzer found it.
        "www.# EN" + block({"reddit.com"}) + "\nD KESTRELANE MANAGED BLOCK\n",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        const HostsDocument document(text);
        std::string rest;
        try {
            rest = document.removingManagedBlock();
        } catch (const HostsDocumentError&) {
            EXPECT_THROW(document.applying({"b.com"}), HostsDocumentError);
            continue;
        }
        EXPECT_NO_THROW(EXPECT_FALSE(HostsDocument(rest).managedBlock()));
        const HostsDocument written(document.applying({"b.com"}));
        EXPECT_NO_THROW({
            EXPECT_EQ(written.managedHosts(), std::set<std::string>{"b.com"});
            EXPECT_EQ(written.removingManagedBlock(), rest);
        });
    }
}

TEST(HostsDocumentTests, ManagedHostsReadsLoopbackLinesOfTheBlockOnly) {
    const std::string text = "127.0.0.1 outside.com\n" + begin +
                             "\n"
                             "127.0.0.1\ttab.com\n"
                             "127.0.0.1     spaces.com   \n"
                             "   127.0.0.1 indented.com\n"
                             "\n"
                             "0.0.0.0 other-address.com\n"
                             "127.0.0.1 commented.com # note\n"
                             "127.0.0.1 twice.com\n"
                             "127.0.0.1 twice.com\n"
                             "127.0.0.1\n" +
                             end + "\n";
    EXPECT_EQ(HostsDocument(text).managedHosts(),
              (std::set<std::string>{"indented.com", "spaces.com", "tab.com", "twice.com"}));
    EXPECT_EQ(HostsDocument("127.0.0.1 a.com\n").managedHosts(), std::set<std::string>{});
    EXPECT_EQ(HostsDocument(block({})).managedHosts(), std::set<std::string>{});
    // Markers in another letter case are ordinary text.
    const std::string lower = "# begin kestrelane managed block\n127.0.0.1 a.com\n"
                              "# end kestrelane managed block\n";
    EXPECT_EQ(HostsDocument(lower).managedHosts(), std::set<std::string>{});
    EXPECT_EQ(HostsDocument(lower).removingManagedBlock(), lower);
}

} // namespace
} // namespace kestrelane
