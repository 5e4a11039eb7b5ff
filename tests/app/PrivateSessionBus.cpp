/*
 * Starts a private dbus-daemon for tests. The constructor writes a service folder and a bus
 * configuration into a temporary directory. It then launches the daemon with an environment
 * confined to that directory and reads the socket address the daemon prints. connect() opens a
 * uniquely named connection to that address and remembers the name. The destructor closes every
 * remembered connection, then stops the daemon, killing it if terminate is not enough.
 */
#include "tests/app/PrivateSessionBus.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QUuid>
#include <stdexcept>

namespace kestrelane::testing {

namespace {

// A session bus that lets anyone own and call anything, knows only the
// services in `services` and listens only on a socket in the test's folder.
std::string busConfiguration(const std::filesystem::path& socket,
                             const std::filesystem::path& services) {
    return R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=)" +
           socket.string() + R"(</listen>
  <auth>EXTERNAL</auth>
  <servicedir>)" +
           services.string() + R"(</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
}

} // namespace

PrivateSessionBus::PrivateSessionBus(const std::vector<std::string>& activatable)
    : daemon_(std::make_unique<QProcess>()) {
    const std::filesystem::path services = folder_ / "services";
    std::filesystem::create_directories(services);
    for (const std::string& name : activatable) {
        // Each activatable name gets a .service file whose Exec is /bin/false, so the bus knows
        // the name but activating it fails; the name org.x yields org.x.service.
        writeTextFile(services / (name + ".service"),
                      "[D-BUS Service]\nName=" + name + "\nExec=/bin/false\n");
    }
    const std::filesystem::path configuration = folder_ / "session.conf";
    writeTextFile(configuration, busConfiguration(folder_ / "bus", services));

    // The environment starts empty and carries over only PATH. The daemon therefore inherits no
    // session bus or XDG setting from the test runner, and every XDG folder points inside folder_.
    QProcessEnvironment environment;
    environment.insert("PATH", QProcessEnvironment::systemEnvironment().value("PATH"));
    const auto folder = [this](const char* name) {
        return QString::fromStdString((folder_ / name).string());
    };
    environment.insert("HOME", folder("home"));
    environment.insert("XDG_CONFIG_HOME", folder("config"));
    environment.insert("XDG_DATA_HOME", folder("data"));
    environment.insert("XDG_CACHE_HOME", folder("cache"));
    environment.insert("XDG_STATE_HOME", folder("state"));
    environment.insert("XDG_RUNTIME_DIR", folder("runtime"));
    environment.insert("XDG_DATA_DIRS", folder("data-dirs"));
    environment.insert("XDG_CONFIG_DIRS", folder("config-dirs"));
    daemon_->setProcessEnvironment(environment);
    daemon_->setProgram("dbus-daemon");
    // --nofork keeps the daemon in the process QProcess tracks. --print-address=1 writes the bus
    // address to standard output, which the loop below reads.
    daemon_->setArguments({"--config-file=" + QString::fromStdString(configuration.string()),
                           "--nofork", "--print-address=1"});
    daemon_->start();
    if (!daemon_->waitForStarted(10'000)) {
        throw std::runtime_error("dbus-daemon could not be started (scripts/setup installs it): " +
                                 daemon_->errorString().toStdString());
    }
    // Waits until a whole line is available, allowing up to ten seconds for each read; a partial
    // write alone does not end the loop.
    while (!daemon_->canReadLine()) {
        if (!daemon_->waitForReadyRead(10'000)) {
            throw std::runtime_error("dbus-daemon printed no address: " +
                                     daemon_->readAllStandardError().toStdString());
        }
    }
    // The printed line ends in a newline, which is trimmed so the address can go straight to
    // connectToBus.
    address_ = QString::fromUtf8(daemon_->readLine()).trimmed();
}

PrivateSessionBus::~PrivateSessionBus() {
    // Connections are dropped before the daemon stops. The daemon then gets five seconds to exit
    // after terminate, and is killed if it has not.
    for (const QString& name : connectionNames_) {
        QDBusConnection::disconnectFromBus(name);
    }
    daemon_->terminate();
    if (!daemon_->waitForFinished(5'000)) {
        daemon_->kill();
        daemon_->waitForFinished(5'000);
    }
}

QDBusConnection PrivateSessionBus::connect() {
    // A random UUID keeps names distinct, because connectToBus returns the existing connection
    // when a name is reused.
    const QString name = "kestrelane-test-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    connectionNames_.push_back(name);
    return QDBusConnection::connectToBus(address_, name);
}

} // namespace kestrelane::testing
