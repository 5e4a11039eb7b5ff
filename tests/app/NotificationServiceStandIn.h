#pragma once

#include <QDBusConnection>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QThread;

namespace kestrelane::testing {

// One Notify call as the service received it.
struct NotifyCall {
    QString appName;
    uint replacesID = 0;
    QString icon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int expireTimeout = 0;
};

// Plays the desktop's notification service on a test bus: owns
// org.freedesktop.Notifications, records every Notify call and refuses the
// ones a test picks. It answers on a thread of its own, so the test thread may
// wait inside a call to the engine meanwhile.
class NotificationServiceStandIn {
public:
    // Registers on `bus` (a connection of its own).
    explicit NotificationServiceStandIn(QDBusConnection bus);
    ~NotificationServiceStandIn();

    NotificationServiceStandIn(const NotificationServiceStandIn&) = delete;
    NotificationServiceStandIn& operator=(const NotificationServiceStandIn&) = delete;

    // Calls for which `refuse` is true get an error reply (and are recorded).
    void refuseWhen(std::function<bool(const NotifyCall&)> refuse);
    // Gives up the service's name, as a notification daemon that quits.
    void leave();
    void rejoin();

    std::vector<NotifyCall> calls() const;
    std::vector<QString> summaries() const;

    // Shared with the object exported on the bus.
    struct Record {
        mutable std::mutex mutex;
        std::vector<NotifyCall> calls;
        std::function<bool(const NotifyCall&)> refuse;
    };

private:
    QDBusConnection bus_;
    std::shared_ptr<Record> record_ = std::make_shared<Record>();
    std::unique_ptr<QThread> thread_;
    QObject* service_ = nullptr;
};

} // namespace kestrelane::testing
