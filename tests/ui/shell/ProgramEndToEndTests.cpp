// Starts the real kestrelane program under Xvfb, over temporary home and XDG
// folders, and watches it through its test probe. The data holds no blocking
// session and nothing starts one, so the program never writes /etc/hosts.

#include "tests/testing/NotRunHere.h"
#include "tests/testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <csignal>
#include <filesystem>

namespace kestrelane {
namespace {

namespace fs = std::filesystem;

class ProgramEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        xvfbRun_ = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
        if (xvfbRun_.isEmpty()) {
            GTEST_SKIP() << testing::notRunHere(
                testing::NotRunCause::noDisplay,
                "xvfb-run is not installed (scripts/setup installs it)");
        }
        for (const char* folder : {"home", "data", "config", "cache", "state", "runtime"}) {
            fs::create_directories(root_.path() / folder);
        }
        fs::permissions(root_.path() / "runtime", fs::perms::owner_all);
        environment_ = QProcessEnvironment::systemEnvironment();
        const auto set = [this](const char* name, const fs::path& path) {
            environment_.insert(QString::fromLatin1(name), QString::fromStdString(path.string()));
        };
        set("HOME", root_.path() / "home");
        set("XDG_DATA_HOME", root_.path() / "data");
        set("XDG_CONFIG_HOME", root_.path() / "config");
        set("XDG_CACHE_HOME", root_.path() / "cache");
        set("XDG_STATE_HOME", root_.path() / "state");
        set("XDG_RUNTIME_DIR", root_.path() / "runtime");
        set("KESTRELANE_TEST_PROBE", probeFile());
        for (const char* name : {"XDG_DATA_DIRS", "XDG_CONFIG_DIRS", "DISPLAY", "WAYLAND_DISPLAY",
                                 "QT_QPA_PLATFORM", "SESSION_MANAGER"}) {
            environment_.remove(QString::fromLatin1(name));
        }
        // The sanitizers' strict string checks flag the keyboard library of
        // the X connection (a bounded strndup of unterminated text): not ours.
        environment_.insert(QStringLiteral("ASAN_OPTIONS"),
                            QStringLiteral("detect_leaks=1:abort_on_error=1"));
        // No session bus: the program must not reach the desktop it runs on.
        set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (root_.path() / "no-bus").string());
    }

    fs::path probeFile() const { return root_.path() / "probe.txt"; }
    fs::path backupFolder() const { return root_.path() / "home/Documents/Kestrelane Backups"; }

    // One kestrelanectl command; its answer.
    QJsonObject tool(const QByteArray& envelope) {
        QProcess process;
        process.setProcessEnvironment(environment_);
        process.start(QStringLiteral(KESTRELANECTL_PROGRAM), {});
        process.write(envelope);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(30'000));
        return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    }

    void createTask(const QString& title) {
        const auto list = tool(R"({"version":1,"command":"tasks.list"})");
        const QJsonObject envelope{
            {QStringLiteral("version"), 1},
            {QStringLiteral("command"), QStringLiteral("tasks.create")},
            {QStringLiteral("expectedRevision"), list.value(QStringLiteral("revision"))},
            {QStringLiteral("payload"), QJsonObject{{QStringLiteral("title"), title}}}};
        const auto answer = tool(QJsonDocument(envelope).toJson(QJsonDocument::Compact));
        ASSERT_TRUE(answer.value(QStringLiteral("ok")).toBool()) << title.toStdString();
    }

    QStringList probe() const {
        QFile file(QString::fromStdString(probeFile().string()));
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Waits for the probe to show what `condition` wants, while `program`
    // runs (a minute at most: sanitizer builds start slowly on a busy machine).
    bool waitForProbe(QProcess& program, const std::function<bool(const QStringList&)>& condition) {
        for (int i = 0; i < 1200; ++i) {
            if (condition(probe())) {
                return true;
            }
            if (program.state() == QProcess::NotRunning || program.waitForFinished(50)) {
                return condition(probe());
            }
        }
        return false;
    }

    // Starts the program under Xvfb; the shell records its process id, then
    // becomes it.
    void start(QProcess& app) {
        app.setProcessEnvironment(environment_);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(xvfbRun_,
                  {QStringLiteral("-a"), QStringLiteral("-s"),
                   QStringLiteral("-screen 0 1280x900x24"), QStringLiteral("sh"),
                   QStringLiteral("-c"), QStringLiteral("echo $$ > \"$1\"; exec \"$0\""),
                   QStringLiteral(KESTRELANE_PROGRAM), QString::fromStdString(pidFile().string())});
    }
    fs::path pidFile() const { return root_.path() / "pid"; }
    pid_t programId() const {
        QFile file(QString::fromStdString(pidFile().string()));
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt() : 0;
    }
    // Should the test stop early, the program goes too (and xvfb-run then
    // takes its X server down): nothing is left running.
    static void stop(QProcess& app, pid_t program) {
        if (app.state() == QProcess::NotRunning) {
            return;
        }
        if (program > 1) {
            kill(program, SIGKILL);
        }
        app.waitForFinished(30'000);
    }
    // SIGTERM ends the program cleanly.
    void endBySigterm(QProcess& app) {
        const pid_t program = programId();
        ASSERT_GT(program, 1);
        ASSERT_EQ(kill(program, SIGTERM), 0);
        ASSERT_TRUE(app.waitForFinished(60'000));
        const QString output = QString::fromUtf8(app.readAll());
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(app.exitCode(), 0) << output.toStdString();
    }

    testing::TemporaryDirectory root_;
    QString xvfbRun_;
    QProcessEnvironment environment_;
};

TEST_F(ProgramEndToEnd, ShowsTheWindowBacksUpFollowsTheToolAndEndsOnSigterm) {
    createTask(QStringLiteral("Prepared before the start"));

    QProcess app;
    start(app);
    ASSERT_TRUE(app.waitForStarted(10'000));
    const auto stopProgram = qScopeGuard([&] { stop(app, programId()); });

    // The window appears; the recovery made the day's backup.
    ASSERT_TRUE(waitForProbe(app,
                             [](const QStringList& lines) {
                                 return lines.contains(QStringLiteral("window: open")) &&
                                        lines.contains(
                                            QStringLiteral("task: Prepared before the start"));
                             }))
        << probe().join(QLatin1Char('\n')).toStdString() << app.readAll().toStdString();
    ASSERT_TRUE(waitForProbe(app, [](const QStringList& lines) {
        return std::any_of(lines.begin(), lines.end(), [](const QString& line) {
            return line.startsWith(QStringLiteral("backup: Protected today \u00b7 Kestrelane-"));
        });
    })) << probe().join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(fs::exists(backupFolder()));
    const auto backups = std::distance(fs::directory_iterator(backupFolder()), {});
    EXPECT_EQ(backups, 1);
    EXPECT_TRUE(probe().contains(QStringLiteral("text: Wrenmoor")));

    // A task the tool creates meanwhile shows up with the next heartbeat.
    createTask(QStringLiteral("Created meanwhile"));
    EXPECT_TRUE(waitForProbe(app, [](const QStringList& lines) {
        return lines.contains(QStringLiteral("task: Created meanwhile"));
    })) << probe().join(QLatin1Char('\n')).toStdString();

    // A second start hands over to the running app and ends at once.
    QProcess second;
    QProcessEnvironment secondEnvironment = environment_;
    secondEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    secondEnvironment.remove(QStringLiteral("KESTRELANE_TEST_PROBE"));
    second.setProcessEnvironment(secondEnvironment);
    second.start(QStringLiteral(KESTRELANE_PROGRAM), {});
    ASSERT_TRUE(second.waitForFinished(30'000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(app.state(), QProcess::Running);

    endBySigterm(app);
    // Its socket is gone with it: the next start is the first again.
    const auto runtime = root_.path() / "runtime";
    for (const auto& entry : fs::directory_iterator(runtime)) {
        EXPECT_FALSE(entry.is_socket()) << entry.path();
    }
}

// A title of 200,000 characters (an agent's: the tool takes it) neither keeps
// the window from showing at start nor stops it when one arrives while it
// runs: the window shows, follows the tool, and ends on SIGTERM.
TEST_F(ProgramEndToEnd, ALongTitleLeavesTheWindowAnsweringAtStartAndWhenItArrives) {
    const QString title(200'000, QLatin1Char('x'));
    createTask(title);
    QProcess app;
    start(app);
    ASSERT_TRUE(app.waitForStarted(10'000));
    const auto stopProgram = qScopeGuard([&] { stop(app, programId()); });
    const auto shows = [](const QString& line) {
        return [line](const QStringList& lines) {
            return lines.contains(QStringLiteral("window: open")) && lines.contains(line);
        };
    };
    ASSERT_TRUE(waitForProbe(app, shows(QStringLiteral("task: ") + title)))
        << app.readAll().toStdString();

    // Another arrives while it runs, then a short one: the window took up
    // each in turn.
    createTask(title + QStringLiteral("y"));
    createTask(QStringLiteral("Created after them"));
    EXPECT_TRUE(waitForProbe(app, shows(QStringLiteral("task: Created after them"))));
    EXPECT_TRUE(probe().contains(QStringLiteral("task: ") + title + QStringLiteral("y")));
    endBySigterm(app);
}

} // namespace
} // namespace kestrelane
