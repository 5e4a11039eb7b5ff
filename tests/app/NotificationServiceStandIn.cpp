/*
 * Runs a notification service on a test D-Bus connection. A QObject that exports Notify and
 * GetCapabilities lives on its own QThread. Each Notify call is appended to a mutex-guarded
 * Record, which the owning class and that object share through a shared_ptr. The constructor
 * starts the thread, registers the object and only then claims the well-known name. The destructor
 * gives up the name and the object before stopping the thread. Tests read copies through calls()
 * and summaries(), pick which calls fail with refuseWhen, and drop or retake the name with leave
 * and rejoin.
 */
#include "tests/app/NotificationServiceStandIn.h"

#include <QDBusContext>
#include <QDBusError>
#include <QObject>
#include <QThread>
#include <stdexcept>

namespace kestrelane::testing {

namespace {

const char* const servicePath = "/org/freedesktop/Notifications";
const char* const serviceName = "org.freedesktop.Notifications";

} // namespace

// The object exported on the bus under the service's path.
class NotificationsObject : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    explicit NotificationsObject(std::shared_ptr<NotificationServiceStandIn::Record> record)
        : record_(std::move(record)) {}

public slots:
    // The call is recorded before the predicate is consulted, so refused calls also appear in
    // calls(). The lock is held while the predicate runs, so refuseWhen cannot replace it
    // mid-call. The returned ID is the count of calls so far, 1-based: the third call gets 3,
    // whatever replacesID was.
    uint Notify(const QString& appName, uint replacesID, const QString& icon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int expireTimeout) {
        const NotifyCall call{appName, replacesID, icon,  summary,
                              body,    actions,    hints, expireTimeout};
        std::lock_guard lock(record_->mutex);
        record_->calls.push_back(call);
        if (record_->refuse && record_->refuse(call)) {
            // After sendErrorReply, QtDBus sends this error in place of the slot's return value,
            // so the 0 below never reaches the caller.
            sendErrorReply(QDBusError::Failed, "The stand-in refuses this notification.");
            return 0;
        }
        return static_cast<uint>(record_->calls.size());
    }

    QStringList GetCapabilities() { return {"body", "body-markup"}; }

private:
    std::shared_ptr<NotificationServiceStandIn::Record> record_;
};

NotificationServiceStandIn::NotificationServiceStandIn(QDBusConnection bus)
    : bus_(std::move(bus)), thread_(std::make_unique<QThread>()) {
    // The object has no parent, which lets it move to the thread; it is deleted through
    // deleteLater when the thread finishes, not by this class.
    auto* service = new NotificationsObject(record_);
    service->moveToThread(thread_.get());
    QObject::connect(thread_.get(), &QThread::finished, service, &QObject::deleteLater);
    service_ = service;
    thread_->start();
    if (!bus_.registerObject(servicePath, service_, QDBusConnection::ExportAllSlots)) {
        throw std::runtime_error("The stand-in could not register its object.");
    }
    // Owning the name comes last, so a client that sees the name owned can already reach the
    // object at servicePath.
    rejoin();
}

NotificationServiceStandIn::~NotificationServiceStandIn() {
    // Name and object are withdrawn first so no new call is dispatched; quit and wait then stop
    // the thread whose finished signal deletes the object.
    bus_.unregisterService(serviceName);
    bus_.unregisterObject(servicePath);
    thread_->quit();
    thread_->wait();
}

void NotificationServiceStandIn::refuseWhen(std::function<bool(const NotifyCall&)> refuse) {
    std::lock_guard lock(record_->mutex);
    record_->refuse = std::move(refuse);
}

void NotificationServiceStandIn::leave() {
    bus_.unregisterService(serviceName);
}

void NotificationServiceStandIn::rejoin() {
    if (!bus_.registerService(serviceName)) {
        throw std::runtime_error("The stand-in could not own " + std::string(serviceName) + ".");
    }
}

// Returns a copy taken under the lock, so callers can iterate it while Notify keeps appending on
// the service thread.
std::vector<NotifyCall> NotificationServiceStandIn::calls() const {
    std::lock_guard lock(record_->mutex);
    return record_->calls;
}

// Built from a single calls() snapshot, so summaries come out in arrival order.
std::vector<QString> NotificationServiceStandIn::summaries() const {
    std::vector<QString> result;
    for (const NotifyCall& call : calls()) {
        result.push_back(call.summary);
    }
    return result;
}

} // namespace kestrelane::testing

#include "NotificationServiceStandIn.moc"
