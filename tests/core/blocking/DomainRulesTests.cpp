#include "core/blocking/DomainRules.h"
#include "tests/testing/TestSeed.h"

#include <gtest/gtest.h>

#include <random>
#include <variant>

namespace kestrelane {

// A refusal in a failed expectation reads as its message.
void PrintTo(DomainRuleErrorKind kind, std::ostream* out) {
    *out << DomainRuleError(kind).message();
}

namespace {

using Kind = DomainRuleError::Kind;

std::string label(std::size_t length, char c = 'a') {
    return std::string(length, c);
}

// The normalised name, or the kind of the refusal.
std::variant<std::string, Kind> normalized(std::string_view text) {
    try {
        return DomainRules::normalize(text);
    } catch (const DomainRuleError& error) {
        return error.kind();
    }
}

// The hosts to block, or the kind of the refusal.
std::variant<std::vector<std::string>, Kind> expanded(const std::vector<std::string>& domains) {
    try {
        return DomainRules::expandedHosts(domains);
    } catch (const DomainRuleError& error) {
        return error.kind();
    }
}

TEST(DomainRulesTests, Normalize) {
    struct Case {
        std::string input;
        std::variant<std::string, Kind> expected;
    };
    // 63 + 1 + 63 + 1 + 63 + 1 + 61 = 253 characters.
    const std::string longest = label(63) + "." + label(63) + "." + label(63) + "." + label(61);
    const Case cases[] = {
        // Plain names and full addresses.
        {"  Example.COM.. ", "example.com"},
        {"\u00A0\texample.com\n\u3000", "example.com"},
        {"https://www.Example.com/path/page?q=1&r=2#top", "example.com"},
        {"example.com:8080", "example.com"},
        {"http://news.example.co.uk:8080/x", "news.example.co.uk"},
        {"ftp://example.com", "example.com"},
        {"WWW.example.com.", "example.com"},
        // Every leading "www." goes while a name of two labels is left, so
        // that a normalised name normalises to itself.
        {"www.www.example.com", "example.com"},
        {"Www.WWW.www.example.com", "example.com"},
        {"www.www.com", "www.com"},
        {"www.com", "www.com"},
        {"a-b.example", "a-b.example"},
        // An ASCII "xn--" label must be the encoding of a valid name.
        {"xn--bcher-kva.de", "xn--bcher-kva.de"},
        {"XN--MNCHEN-3YA.de", "xn--mnchen-3ya.de"},
        {"www.xn--80ak6aa92e.com", "xn--80ak6aa92e.com"},
        {"xn--google.com", "xn--google.com"},
        {"xn--zz.com", Kind::invalidPunycode},
        {"xn--a.com", Kind::invalidPunycode},
        {"xn--ber-goa.de", "xn--ber-goa.de"},
        {"xn--ber-ska.de", Kind::invalidPunycode},  // "\u00DCber": IDNA writes it in lower case
        {"xn--uber-vwc.de", Kind::invalidPunycode}, // decomposed: IDNA composes it
        {"xn--.com", Kind::invalidHost},
        {"xn--bcher-kva.xn--zz", Kind::invalidPunycode},
        {"xn--ls8h.la", Kind::invalidPunycode}, // a symbol, encoded
        // Internationalised names, kept in their ASCII form.
        {"m\u00FCnchen.de", "xn--mnchen-3ya.de"},
        {"b\u00FCcher.example", "xn--bcher-kva.example"},
        {" https://www.M\u00DCNCHEN.de:8080/stra\u00DFe?q=\u00E4#\u00FC ", "xn--mnchen-3ya.de"},
        {"mu\u0308nchen.de.", "xn--mnchen-3ya.de"},    // decomposed, trailing dot
        {"m\u00FCnchen\u3002de", "xn--mnchen-3ya.de"}, // ideographic full stop
        {"m%C3%BCnchen.de", "xn--mnchen-3ya.de"},      // the same, percent-encoded
        {"stra\u00DFe.de", "xn--strae-oqa.de"},        // IDNA 2008 keeps the sharp s
        {"\u0430\u0440\u0440\u04CF\u0435.com", "xn--80ak6aa92e.com"},
        // IDNA 2008: no symbols, and a joiner only where its script needs one.
        {"\U0001F4A9.la", Kind::characterNotAllowed},
        {"\u2603.net", Kind::characterNotAllowed},
        {"a\u200Db.example", Kind::invalidHost},
        {"j\u00FCrgen@example.com", Kind::credentialsNotAllowed},
        {"\uFF11\uFF12\uFF17.0.0.1", Kind::ipAddressNotAllowed}, // full-width digits
        // Still no host name once in ASCII: the refusal says so.
        {"m\u00FCnchen..de", Kind::invalidHost},
        {"-m\u00FCnchen.de", Kind::invalidHost},
        {"m\u00FCnchen", Kind::invalidHost},
        {std::string(60, 'a') + "\u00FC.de", Kind::invalidHost}, // a label over 63 in ASCII
        {"example.com\uFF1A8080", Kind::invalidHost},            // a full-width ":" is no port
        {"user\uFF20example.com", Kind::invalidHost},            // nor a full-width "@" a user
        {"m%C3nchen.de", Kind::invalidHost},                     // escapes that are no UTF-8
        // Empty and wildcard.
        {"", Kind::empty},
        {" \t\r\n\u2028 ", Kind::empty},
        {"*.example.com", Kind::invalidHost},
        {"https://exa*mple.com", Kind::invalidHost},
        // User information, also in text that is no URL.
        {"user@example.com", Kind::credentialsNotAllowed},
        {"https://user:secret@example.com/", Kind::credentialsNotAllowed},
        {"https://:secret@example.com/", Kind::credentialsNotAllowed},
        {"https://@example.com/", Kind::credentialsNotAllowed},
        {"user name@example.com", Kind::credentialsNotAllowed},
        {"https://user:se cret@example.com/path", Kind::credentialsNotAllowed},
        // Text that is no URL, with no user part: no domain either.
        {"exa mple.com", Kind::invalidHost},
        {"https://example.com:port", Kind::invalidHost},
        {"https://exa mple.com/user@x", Kind::invalidHost},
        {std::string("example.com\0evil", 16), Kind::invalidHost},
        {"\xFF\xFE.com", Kind::invalidHost},
        // No host, or nothing left of it.
        {"www.", Kind::invalidHost},
        {"https://", Kind::invalidHost},
        {"https:///path", Kind::invalidHost},
        {"example.com/go?to=https://other.com", Kind::invalidHost},
        {"...", Kind::invalidHost},
        // IP addresses.
        {"192.168.0.1", Kind::ipAddressNotAllowed},
        {"http://10.0.0.1:80/admin", Kind::ipAddressNotAllowed},
        {"1.2..3.4", Kind::ipAddressNotAllowed},
        {"+1.2.3.4", Kind::ipAddressNotAllowed},
        {"[::1]", Kind::ipAddressNotAllowed},
        {"https://[2001:db8::1]:443/", Kind::ipAddressNotAllowed},
        {"https://[v1.example]/", Kind::ipAddressNotAllowed},
        // Shorter and other numeric forms that resolvers and browsers read
        // as addresses.
        {"127.1", Kind::ipAddressNotAllowed},
        {"0x7f.0.0.1", Kind::ipAddressNotAllowed},
        {"1.2.3", Kind::ipAddressNotAllowed},
        {"http://0177.1:80/", Kind::ipAddressNotAllowed},
        {"0X7F.1.", Kind::ipAddressNotAllowed},
        {"2130706433", Kind::ipAddressNotAllowed},
        {"1.2.3.256", "1.2.3.256"},
        {"1.2.3.4.5", "1.2.3.4.5"},
        // Host-name rules.
        {"localhost", Kind::invalidHost},
        {".example.com", Kind::invalidHost},
        {"-example.com", Kind::invalidHost},
        {"example-.com", Kind::invalidHost},
        {"my_site.com", Kind::invalidHost},
        {"exa%41mple.com", Kind::invalidHost},
        {longest, longest},
        {longest + "a", Kind::invalidHost},
        {label(63) + ".com", label(63) + ".com"},
        {label(64) + ".com", Kind::invalidHost},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(normalized(c.input), c.expected) << c.input;
    }
}

// What the editor stores is what the block holds: a normalised name
// normalises to itself, is blocked as itself and in its "www." form, and the
// name the list shows for it leads back to it.
void expectStoredNameIsBlockedAsListed(const std::string& typed) {
    const auto normal = normalized(typed);
    const auto* stored = std::get_if<std::string>(&normal);
    if (!stored) {
        return;
    }
    SCOPED_TRACE("typed \"" + typed + "\", stored \"" + *stored + "\"");
    EXPECT_EQ(normalized(*stored), normal);
    std::vector<std::string> hosts{*stored};
    if (DomainRules::isValidHostname("www." + *stored)) {
        hosts.push_back("www." + *stored);
    }
    EXPECT_EQ(expanded({*stored}), decltype(expanded({})){hosts});
    EXPECT_EQ(expanded({typed}), decltype(expanded({})){hosts});
    for (const std::string& host : hosts) {
        EXPECT_TRUE(DomainRules::isHostsFileHost(host)) << host;
    }
    EXPECT_EQ(normalized(DomainRules::shownName(*stored)), normal);
}

TEST(DomainRulesTests, AStoredNameIsBlockedAsTheListShowsIt) {
    const char* const named[] = {
        "www.www.com",
        "www.www.example.com",
        "WWW.www.M\u00FCnchen.de",
        "www.www.www",
        "www.www.",
        "xn--google.com",
        "xn--80ak6aa92e.com",
        "stra\u00DFe.de",
        "1.2.3.256",
        "\uFF37\uFF37\uFF37.example.com",
    };
    for (const char* typed : named) {
        expectStoredNameIsBlockedAsListed(typed);
    }
    // Names pieced together at random from the parts that each rule turns on:
    // a prefix, labels of one to three parts between dots, a suffix.
    const std::string prefixes[] = {"", "", "https://", "www.", "WWW.www.", "\uFF37\uFF37\uFF37."};
    const std::string parts[] = {"a",          "b1",     "www",    "xn--",   "zz",         "ls8h",
                                 "mnchen-3ya", "com",    "de",     "0",      "0x",         "7f",
                                 "1",          "256",    "-",      "%41",    "\u00FC",     "\u00DF",
                                 "\u00DC",     "\u0430", "\u4F8B", "\u03B1", "\U0001F4A9", "\u200D",
                                 " ",          "*",      "@"};
    const std::string dots[] = {".", ".", ".", "\uFF0E", "\u3002", ".."};
    const std::string suffixes[] = {"", "", ".", ":80", "/p"};
    const std::uint32_t seed = testing::testSeed();
    SCOPED_TRACE("KESTRELANE_TEST_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    const auto any = [&random](const auto& choices) {
        return choices[std::uniform_int_distribution<std::size_t>(0,
                                                                  std::size(choices) - 1)(random)];
    };
    const auto count = [&random](int most) {
        return std::uniform_int_distribution<int>(1, most)(random);
    };
    for (int sample = 0; sample < 20000 && !HasFailure(); ++sample) {
        std::string typed = any(prefixes);
        for (int label = count(4); label > 0; --label) {
            for (int part = count(3); part > 0; --part) {
                typed += any(parts);
            }
            typed += label > 1 ? any(dots) : "";
        }
        expectStoredNameIsBlockedAsListed(typed + any(suffixes));
    }
}

// A stored domain is shown in its own letters where it is the ASCII form of
// an internationalised name, and as it is otherwise.
TEST(DomainRulesTests, ShownNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"xn--mnchen-3ya.de", "m\u00FCnchen.de"},
        {"www.xn--strae-oqa.de", "www.stra\u00DFe.de"},
        {"example.com", "example.com"},
        // Not the ASCII form of any name: shown as stored.
        {"xn--abc.de", "xn--abc.de"},
        {"xn--zz.de", "xn--zz.de"},
        {"xn--ls8h.la", "xn--ls8h.la"}, // a symbol, which no domain name holds
        // A name whose scripts are mixed, such as a lookalike of a Latin one,
        // in its ASCII form; one script, or Han with Latin, in its letters.
        {"xn--80ak6aa92e.com", "xn--80ak6aa92e.com"},
        {"xn--pypal-4ve.com", "xn--pypal-4ve.com"},
        {"xn--80ak6aa92e.xn--p1ai", "\u0430\u0440\u0440\u04CF\u0435.\u0440\u0444"},
        {"xn--fsqu00a.com", "\u4F8B\u5B50.com"},
    };
    for (const auto& [domain, shown] : cases) {
        EXPECT_EQ(DomainRules::shownName(domain), shown) << domain;
    }
}

TEST(DomainRulesTests, ErrorMessages) {
    const std::pair<Kind, std::string> cases[] = {
        {Kind::empty, "Enter a domain such as example.com."},
        {Kind::credentialsNotAllowed, "Credentials are not allowed in a blocked address."},
        {Kind::ipAddressNotAllowed, "Enter a domain name, not an IP address."},
        {Kind::invalidHost, "That domain is not valid."},
        {Kind::invalidPunycode, "The xn-- part of that domain does not encode a valid name."},
        {Kind::characterNotAllowed, "That domain holds a character that domain names cannot hold."},
    };
    for (const auto& [kind, message] : cases) {
        EXPECT_EQ(DomainRuleError(kind).message(), message);
    }
    EXPECT_EQ(DomainRuleError(Kind::empty), DomainRuleError(Kind::empty));
    EXPECT_FALSE(DomainRuleError(Kind::empty) == DomainRuleError(Kind::invalidHost));
}

TEST(DomainRulesTests, ExpandedHostsAreDistinctSortedWithTheirWwwForms) {
    EXPECT_EQ(DomainRules::expandedHosts({"zeta.com", "alpha.com", "ALPHA.COM", "www.alpha.com.",
                                          "https://alpha.com:8443/x"}),
              (std::vector<std::string>{"alpha.com", "www.alpha.com", "zeta.com", "www.zeta.com"}));
    EXPECT_EQ(DomainRules::expandedHosts({}), std::vector<std::string>{});
    // A group's internationalised name is blocked in its ASCII form, however
    // it was stored.
    EXPECT_EQ(DomainRules::expandedHosts({"m\u00FCnchen.de", "xn--mnchen-3ya.de"}),
              (std::vector<std::string>{"xn--mnchen-3ya.de", "www.xn--mnchen-3ya.de"}));
    EXPECT_EQ(DomainRules::expandedHosts({"www.www.a.com", "a.com"}),
              (std::vector<std::string>{"a.com", "www.a.com"}));
    // A text that blocks nothing (kept by an earlier version, or edited by
    // hand) leaves the others blocked; the domain editor says which it is.
    EXPECT_EQ(DomainRules::expandedHosts({"ok.com", " 10.0.0.1", "127.1", "xn--zz.com"}),
              (std::vector<std::string>{"ok.com", "www.ok.com"}));
    // When none is left, the refusal of the first names the text refused, as
    // the group holds it.
    try {
        DomainRules::expandedHosts({" 10.0.0.1", "*.bad.com"});
        FAIL();
    } catch (const DomainRuleError& error) {
        EXPECT_EQ(error.kind(), Kind::ipAddressNotAllowed);
        EXPECT_EQ(error.message(), "Enter a domain name, not an IP address. (\" 10.0.0.1\")");
    }
}

// "www." + a name is listed only where it is a host name itself: at most 253
// characters, so a name of 250 or more goes without it.
TEST(DomainRulesTests, LongNamesAreListedWithoutAWwwFormTooLongToBeAHostName) {
    const auto name = [](std::size_t length) {
        // Labels of 63 characters, the last one shorter.
        std::string text;
        while (text.size() + 64 < length) {
            text += label(63) + ".";
        }
        return text + label(length - text.size(), 'b');
    };
    const std::pair<std::size_t, std::vector<std::string>> cases[] = {
        {249, {name(249), "www." + name(249)}},
        {250, {name(250)}},
        {253, {name(253)}},
    };
    for (const auto& [length, expected] : cases) {
        SCOPED_TRACE(length);
        ASSERT_EQ(name(length).size(), length);
        EXPECT_EQ(DomainRules::expandedHosts({name(length)}), expected);
        for (const auto& host : expected) {
            EXPECT_TRUE(DomainRules::isHostsFileHost(host));
        }
    }
}

TEST(DomainRulesTests, IPAddressAndHostnameTests) {
    const std::pair<std::string, bool> addresses[] = {
        {"0.0.0.0", true},
        {"255.255.255.255", true},
        {"-0.1.2.3", true},
        {"001.2.3.4", true},
        {"256.1.1.1", false},
        {"-1.2.3.4", false},
        {"1.2.3", true},
        {"a.b.c.d", false},
        {"fe80::1", true},
        {"1.2.3.4.", true},
        {"1.2.3.+", false},
        {"99999999999.1.1.1", false},
        // The short, octal and hexadecimal forms: every part but the last
        // one byte, the last one the bytes left.
        {"127.1", true},
        {"0x7f.0.0.1", true},
        {"0177.0.0.01", true},
        {"1.0xffffff", true},
        {"1.0x1000000", false},
        {"1.2.65535", true},
        {"1.2.65536", false},
        {"2130706433", true},
        {"4294967295", true},
        {"4294967296", false},
        {"0x.0x", true},
        {"08.1", false},
        {"0x7g.1", false},
        {"1.2.3.256", false},
        {"1.2.3.4.5", false},
        {"a.1", false},
        {"0x100.1", false},
        {"00000000000000000001.1", true},
    };
    for (const auto& [host, expected] : addresses) {
        EXPECT_EQ(DomainRules::isIPAddress(host), expected) << host;
    }
    const std::pair<std::string, bool> names[] = {
        {"a.b", true},   {"a", false},    {"a..b", false},  {"a.b.", false}, {"a-.b", false},
        {"a.-b", false}, {"a.b-c", true}, {"a.b_c", false}, {"A.B", true},   {"\u00E9.com", false},
    };
    for (const auto& [host, expected] : names) {
        EXPECT_EQ(DomainRules::isValidHostname(host), expected) << host;
    }
}

TEST(DomainRulesTests, HostsFileHostAdmitsOnlyPlainLowerCaseNames) {
    const std::pair<std::string, bool> cases[] = {
        {"example.com", true},     {"www.a-b.example", true},
        {"1.2.3.256", true},       {"", false},
        {"Example.com", false},    {"example.com\n0.0.0.0 bank.com", false},
        {"example.com #", false},  {"example.com\r", false},
        {"exa mple.com", false},   {"exam\tple.com", false},
        {"-flag", false},          {".hidden", false},
        {"b\u00FCcher.de", false}, {std::string("a\0b", 3), false},
    };
    for (const auto& [host, expected] : cases) {
        EXPECT_EQ(DomainRules::isHostsFileHost(host), expected) << host;
    }
    // Only valid host names that are not addresses: labels of at most 63 and
    // names of at most 253 characters.
    const std::string label63(63, 'a');
    const std::string name253 =
        label63 + "." + label63 + "." + label63 + "." + std::string(61, 'b');
    const std::pair<std::string, bool> names[] = {
        {"localhost", false},   {"1.2.3.4", false},
        {"127.1", false},       {"0x7f.0.0.1", false},
        {"a..b-", false},       {"a-.com", false},
        {"com", false},         {label63 + ".com", true},
        {name253, true},        {label63 + "a.com", false},
        {name253 + "b", false},
    };
    for (const auto& [host, expected] : names) {
        EXPECT_EQ(DomainRules::isHostsFileHost(host), expected) << host;
    }
}

} // namespace
} // namespace kestrelane
