#include "core/blocking/Diagnostics.h"
#include "core/blocking/HostsBlockingEngine.h"
#include "core/blocking/HostsDocument.h"
#include "core/support/JsonReader.h"
#include "core/support/JsonWriter.h"
#include "tests/testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

namespace kestrelane {
namespace {

class FixedStatusEngine : public BlockingEngine {
public:
    explicit FixedStatusEngine(BlockingStatus status) : status_(status) {}
    void apply(const std::vector<std::string>&) override { ADD_FAILURE() << "apply"; }
    void remove() override { ADD_FAILURE() << "remove"; }
    BlockingStatus status(const std::vector<std::string>& expectedHosts) override {
        asked.push_back(expectedHosts);
        return status_;
    }
    std::vector<std::vector<std::string>> asked;

private:
    BlockingStatus status_;
};

class RefusingRunner : public PrivilegedCommandRunning {
public:
    void replace(const std::filesystem::path&, const std::filesystem::path&) override {
        ADD_FAILURE() << "diagnostics asked for a write";
    }
    void refreshDNS() override { ADD_FAILURE() << "diagnostics asked for a refresh"; }
};

std::string json(const DiagnosticsSnapshot& snapshot) {
    std::string text;
    json::Writer writer(text, json::Writer::Style::compact);
    write(writer, snapshot);
    writer.finish();
    return text;
}

TEST(DiagnosticsTests, HealthAndSuggestedActionFollowTheStatus) {
    using H = DiagnosticHealth;
    using A = DiagnosticAction;
    struct Case {
        BlockingStatus status;
        std::vector<std::string> expected;
        H health;
        std::optional<A> action;
    };
    const std::vector<std::string> some = {"a.com", "www.a.com", "a.com"};
    const Case cases[] = {
        {BlockingStatus::active, some, H::healthy, std::nullopt},
        {BlockingStatus::active, {}, H::healthy, std::nullopt},
        {BlockingStatus::inactive, {}, H::inactive, std::nullopt},
        {BlockingStatus::inactive, some, H::attentionRequired, A::reapply},
        {BlockingStatus::mismatch, some, H::attentionRequired, A::reapply},
        {BlockingStatus::mismatch, {}, H::attentionRequired, A::reapply},
        {BlockingStatus::unreadable, some, H::attentionRequired, A::reviewConfiguration},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(blockingStatusText(c.status)) + " " +
                     std::to_string(c.expected.size()));
        auto engine = std::make_shared<FixedStatusEngine>(c.status);
        const Diagnostics diagnostics(engine, "/data/Kestrelane/Backups");
        const auto snapshot = diagnostics.snapshot(c.expected);
        EXPECT_EQ(snapshot, (DiagnosticsSnapshot{c.health, c.status,
                                                 static_cast<std::int64_t>(c.expected.size()),
                                                 "/data/Kestrelane/Backups", c.action}));
        EXPECT_EQ(engine->asked, std::vector<std::vector<std::string>>{c.expected});
    }
}

TEST(DiagnosticsTests, ReadsTheRealEngineWithoutWriting) {
    const std::string malformed =
        "127.0.0.1 localhost\n" + std::string(HostsDocument::beginMarker) + "\n";
    const std::pair<std::string, DiagnosticsSnapshot> cases[] = {
        {"127.0.0.1 localhost\n",
         {DiagnosticHealth::inactive, BlockingStatus::inactive, 0, "", std::nullopt}},
        {malformed,
         {DiagnosticHealth::attentionRequired, BlockingStatus::unreadable, 0, "",
          DiagnosticAction::reviewConfiguration}},
    };
    for (const auto& [text, expected] : cases) {
        testing::TemporaryDirectory dir;
        testing::writeTextFile(dir / "hosts", text);
        auto engine = std::make_shared<HostsBlockingEngine>(dir / "hosts", dir / "Backups",
                                                            std::make_shared<RefusingRunner>());
        auto snapshot = Diagnostics(engine, dir / "Backups").snapshot({});
        EXPECT_EQ(snapshot.backupDirectory, (dir / "Backups").string());
        snapshot.backupDirectory.clear();
        EXPECT_EQ(snapshot, expected);
        EXPECT_FALSE(std::filesystem::exists(dir / "Backups"));
    }
}

TEST(DiagnosticsTests, JsonForm) {
    const DiagnosticsSnapshot quiet{DiagnosticHealth::inactive, BlockingStatus::inactive, 0,
                                    "/home/u/.local/share/Kestrelane/Backups", std::nullopt};
    EXPECT_EQ(json(quiet), R"({"backupDirectory":"/home/u/.local/share/Kestrelane/Backups",)"
                           R"("blockingStatus":"inactive","expectedDomainCount":0,)"
                           R"("health":"inactive"})");
    const DiagnosticsSnapshot attention{DiagnosticHealth::attentionRequired,
                                        BlockingStatus::mismatch, 2, "B\"ack",
                                        DiagnosticAction::reapply};
    EXPECT_EQ(json(attention), R"({"backupDirectory":"B\"ack","blockingStatus":"mismatch",)"
                               R"("expectedDomainCount":2,"health":"attentionRequired",)"
                               R"("suggestedAction":"reapply"})");

    for (const auto& snapshot : {quiet, attention}) {
        const auto document = json::Document::parse(json(snapshot));
        EXPECT_EQ(DiagnosticsSnapshot::fromJSON(document.root()), snapshot);
    }
    const auto withNull = json::Document::parse(
        R"({"backupDirectory":"b","blockingStatus":"unreadable","expectedDomainCount":1,)"
        R"("health":"attentionRequired","suggestedAction":null,"extra":true})");
    EXPECT_EQ(DiagnosticsSnapshot::fromJSON(withNull.root()).suggestedAction, std::nullopt);

    const std::string refused[] = {
        R"({"backupDirectory":"b","blockingStatus":"active","expectedDomainCount":1,"health":"fine"})",
        R"({"backupDirectory":"b","blockingStatus":"Active","expectedDomainCount":1,"health":"healthy"})",
        R"({"backupDirectory":"b","blockingStatus":"active","expectedDomainCount":1,"health":"healthy","suggestedAction":"retry"})",
        R"({"backupDirectory":"b","blockingStatus":"active","expectedDomainCount":"1","health":"healthy"})",
        R"({"blockingStatus":"active","expectedDomainCount":1,"health":"healthy"})",
        R"({"backupDirectory":"b","blockingStatus":"active","health":"healthy"})",
    };
    for (const auto& text : refused) {
        const auto document = json::Document::parse(text);
        EXPECT_THROW(DiagnosticsSnapshot::fromJSON(document.root()), json::ReadError) << text;
    }
    EXPECT_EQ(parseDiagnosticHealth("attentionRequired"), DiagnosticHealth::attentionRequired);
    EXPECT_EQ(parseDiagnosticAction("reviewConfiguration"), DiagnosticAction::reviewConfiguration);
    EXPECT_EQ(parseDiagnosticAction("Reapply"), std::nullopt);
}

} // namespace
} // namespace kestrelane
