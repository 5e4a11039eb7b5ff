#include "app/LocalNotificationEngine.h"

#include "app/QueuedCall.h"
#include "core/planning/ReminderPlanner.h"
#include "core/store/DataFolderCheck.h"
#include "core/store/DataLocations.h"
#include "core/support/Files.h"
#include "core/support/JsonEnum.h"
#include "core/support/JsonReader.h"
#include "core/support/JsonWriter.h"
#include "qtsupport/QText.h"

#include <QDBusMessage>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <QVariantMap>
#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <optional>
#include <type_traits>
#include <unistd.h>

namespace kestrelane {

namespace fs = std::filesystem;

namespace {

// How long one bus call may take before it counts as failed.
constexpr int callTimeoutMilliseconds = 10'000;

QString notificationsService() {
    return QStringLiteral("org.freedesktop.Notifications");
}

QDBusMessage askBus(const QDBusConnection& bus, const QString& method,
                    const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, callTimeoutMilliseconds);
}

bool firstArgumentIsTrue(const QDBusMessage& reply) {
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().first().toBool();
}

// Whether the notification service runs on the bus, or would be started by it
// on the first call (some desktops start their notification daemon that way).
bool serviceAvailable(const QDBusConnection& bus) {
    if (!bus.isConnected()) {
        return false;
    }
    if (firstArgumentIsTrue(
            askBus(bus, QStringLiteral("NameHasOwner"), {notificationsService()}))) {
        return true;
    }
    const QDBusMessage activatable = askBus(bus, QStringLiteral("ListActivatableNames"), {});
    return activatable.type() == QDBusMessage::ReplyMessage && !activatable.arguments().isEmpty() &&
           activatable.arguments().first().toStringList().contains(notificationsService());
}

// Shows one notification. Returns the service's reason when it did not.
std::optional<std::string> show(const QDBusConnection& bus, const ReminderRequest& request) {
    if (!bus.isConnected()) {
        return "there is no session bus";
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        notificationsService(), QStringLiteral("/org/freedesktop/Notifications"),
        notificationsService(), QStringLiteral("Notify"));
    call << QStringLiteral("Kestrelane")         // app_name
         << 0u                                   // replaces_id: a new notification
         << QString()                            // app_icon
         << notificationPlainText(request.title) // summary: plain text
         << notificationBodyText(request.body)   // body: may be read as markup
         << QStringList()                        // actions
         << QVariantMap()                        // hints
         << qint32{-1};                          // expire_timeout: the server's default
    const QDBusMessage reply = bus.call(call, QDBus::Block, callTimeoutMilliseconds);
    if (reply.type() == QDBusMessage::ReplyMessage) {
        return std::nullopt;
    }
    const QString reason =
        reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
    return reason.toStdString();
}

// Not-a-number counts as due: such a request cannot wait for anything.
bool isDue(const ReminderRequest& request, Instant now) {
    return !(request.fireDate > now);
}

// The pending file lives in the data folder, which must be the user's alone
// like everything in it (another account could plant reminders there).
void refuseUnprotectedFolder(const fs::path& file) {
    checkDataFolder(file.parent_path() / stateFileName, ::geteuid());
}

std::vector<ReminderRequest> readPendingFile(const fs::path& file) {
    try {
        refuseUnprotectedFolder(file);
        if (!fileExists(file)) {
            return {};
        }
        std::vector<ReminderRequest> requests;
        json::readText(readFile(file), [&](json::Cursor& root) {
            static constexpr json::Keys keys{json::required("requests")};
            json::readObject(root, keys, [&](std::size_t, json::Cursor& list) {
                requests = json::readArray(list, ReminderRequest::fromJSON);
            });
        });
        return requests;
    } catch (const std::exception&) {
        // A damaged file costs its reminders, never the start of the app; the
        // next change replaces it.
        return {};
    }
}

void writePendingFile(const fs::path& file, const std::vector<ReminderRequest>& pending) {
    std::string text;
    json::Writer writer(text, json::Writer::Style::pretty);
    json::writeObject(writer, json::field<"requests">(pending));
    writer.finish();
    text += '\n';
    createDirectories(file.parent_path());
    refuseUnprotectedFolder(file);
    writeFileAtomically(file, text, 0600);
}

bool isLineBreakOrTab(char16_t c) {
    return c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r' || c == u'\u0085';
}

bool isControl(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

bool isDirectionOverride(char16_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

QString notificationPlainText(std::string_view text) {
    const QString decoded = qtext(text);
    QString plain;
    plain.reserve(decoded.size());
    bool lastWasBreak = false;
    // Every character dropped lies in the Basic Multilingual Plane, so
    // surrogate pairs pass through whole.
    for (const QChar character : decoded) {
        const char16_t c = character.unicode();
        if (isLineBreakOrTab(c)) {
            if (!lastWasBreak) {
                plain += QLatin1Char(' ');
            }
            lastWasBreak = true;
            continue;
        }
        if (!isControl(c) && !isDirectionOverride(c)) {
            plain += character;
            lastWasBreak = false;
        }
    }
    return plain;
}

QString notificationBodyText(std::string_view text) {
    QString escaped = notificationPlainText(text);
    escaped.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    escaped.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    escaped.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return escaped;
}

// The engine's state and timer; touched only on the timer thread.
class LocalNotificationEngine::Deliverer : public QObject {
public:
    Deliverer(QDBusConnection bus, fs::path file, Clock clock,
              std::chrono::milliseconds recheckInterval)
        : bus_(std::move(bus)), file_(std::move(file)), clock_(std::move(clock)),
          recheckMilliseconds_(
              static_cast<int>(std::clamp<std::int64_t>(recheckInterval.count(), 1, INT_MAX))) {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, [this] { deliverDue(); });
    }

    void load() { pending_ = readPendingFile(file_); }

    ReminderAuthorization status() const {
        return serviceAvailable(bus_) ? ReminderAuthorization::authorized
                                      : ReminderAuthorization::denied;
    }

    const std::vector<ReminderRequest>& pending() const { return pending_; }

    void schedule(const std::vector<ReminderRequest>& requests) {
        const Rearm rearm{*this};
        const Instant now = clock_();
        for (const ReminderRequest& request : requests) {
            if (isDue(request, now)) {
                // Its moment passed before it was planned (a start saved a
                // few minutes away with the ten-minute reminder on): like a
                // one-time trigger set in the past, it never fires. What an
                // earlier plan left under its id goes too.
                if (erase(request.id)) {
                    saveQuietly();
                }
                continue;
            }
            std::vector<ReminderRequest> before = pending_;
            put(request);
            try {
                writePendingFile(file_, pending_);
            } catch (...) {
                pending_ = std::move(before);
                throw;
            }
        }
    }

    void cancel(const Uuid& taskID) {
        bool removed = false;
        for (const ReminderKind kind : allCases<ReminderKind>()) {
            removed = erase(ReminderPlanner::identifier(taskID, kind)) || removed;
        }
        if (removed) {
            saveQuietly();
        }
        arm();
    }

    // Shows every request whose time has come, earliest first, each once.
    // While the service is away they wait for it.
    void deliverDue() {
        const Instant now = clock_();
        std::vector<ReminderRequest> due;
        for (const ReminderRequest& request : pending_) {
            if (isDue(request, now)) {
                due.push_back(request);
            }
        }
        holding_ = !due.empty() && !serviceAvailable(bus_);
        if (!due.empty() && !holding_) {
            std::stable_sort(due.begin(), due.end(),
                             [](const ReminderRequest& a, const ReminderRequest& b) {
                                 return a.fireDate < b.fireDate;
                             });
            for (const ReminderRequest& request : due) {
                // A refusal is not retried: the reminder would come back
                // every few seconds.
                show(bus_, request);
                erase(request.id);
            }
            saveQuietly();
        }
        arm();
    }

private:
    // Arms the timer when a scheduling call ends, however it ends.
    struct Rearm {
        Deliverer& deliverer;
        ~Rearm() { deliverer.arm(); }
    };

    // Wakes at the next fire time, but never later than the re-check: the
    // timer counts time the computer was awake, the fire times are wall-clock.
    void arm() {
        timer_.stop();
        if (pending_.empty()) {
            return;
        }
        const Instant now = clock_();
        int interval = recheckMilliseconds_;
        for (const ReminderRequest& request : pending_) {
            const double milliseconds = std::ceil(request.fireDate.secondsSince(now) * 1000);
            if (!(milliseconds > 0)) {
                // Due: at once, unless the due ones wait for the service.
                interval = holding_ ? interval : 0;
            } else if (milliseconds < interval) {
                interval = static_cast<int>(milliseconds);
            }
        }
        timer_.start(interval);
    }

    void put(const ReminderRequest& request) {
        for (ReminderRequest& existing : pending_) {
            if (existing.id == request.id) {
                existing = request;
                return;
            }
        }
        pending_.push_back(request);
    }

    bool erase(const std::string& id) {
        return std::erase_if(pending_, [&](const ReminderRequest& r) { return r.id == id; }) > 0;
    }

    // For changes that cannot fail: should the file not be written now, the
    // next write carries the change.
    void saveQuietly() {
        try {
            writePendingFile(file_, pending_);
        } catch (const std::exception&) {
        }
    }

    QDBusConnection bus_;
    fs::path file_;
    Clock clock_;
    int recheckMilliseconds_;
    std::vector<ReminderRequest> pending_;
    // Due requests are waiting for the service to come (back).
    bool holding_ = false;
    QTimer timer_{this};
};

LocalNotificationEngine::LocalNotificationEngine(QDBusConnection bus, fs::path pendingFile,
                                                 Clock clock,
                                                 std::chrono::milliseconds recheckInterval)
    : thread_(std::make_unique<QThread>()) {
    deliverer_ =
        new Deliverer(std::move(bus), std::move(pendingFile), std::move(clock), recheckInterval);
    deliverer_->moveToThread(thread_.get());
    // The deliverer and its timer go away on their own thread once it stops.
    QObject::connect(thread_.get(), &QThread::finished, deliverer_, &QObject::deleteLater);
    thread_->setObjectName(QStringLiteral("Kestrelane reminders"));
    thread_->start();
    // Read and deliver on the timer thread, so a slow bus does not hold the
    // start of the app; later calls queue behind this.
    Deliverer* deliverer = deliverer_;
    queueCall(
        deliverer_,
        [deliverer] {
            deliverer->load();
            deliverer->deliverDue();
        },
        Qt::QueuedConnection);
}

LocalNotificationEngine::~LocalNotificationEngine() {
    thread_->quit();
    thread_->wait();
}

template <class Call>
auto LocalNotificationEngine::onTimerThread(Call call) {
    using Result = std::invoke_result_t<Call&, Deliverer&>;
    Deliverer& deliverer = *deliverer_;
    if (QThread::currentThread() == thread_.get()) {
        return call(deliverer);
    }
    std::exception_ptr failure;
    if constexpr (std::is_void_v<Result>) {
        queueCall(
            deliverer_,
            [&] {
                try {
                    call(deliverer);
                } catch (...) {
                    failure = std::current_exception();
                }
            },
            Qt::BlockingQueuedConnection);
        if (failure) {
            std::rethrow_exception(failure);
        }
    } else {
        std::optional<Result> result;
        queueCall(
            deliverer_,
            [&] {
                try {
                    result.emplace(call(deliverer));
                } catch (...) {
                    failure = std::current_exception();
                }
            },
            Qt::BlockingQueuedConnection);
        if (failure) {
            std::rethrow_exception(failure);
        }
        return std::move(*result);
    }
}

ReminderAuthorization LocalNotificationEngine::authorizationStatus() {
    return onTimerThread([](Deliverer& d) { return d.status(); });
}

bool LocalNotificationEngine::requestAuthorization() {
    return authorizationStatus() == ReminderAuthorization::authorized;
}

void LocalNotificationEngine::schedule(const std::vector<ReminderRequest>& requests) {
    if (requests.empty()) {
        return;
    }
    onTimerThread([&requests](Deliverer& d) { d.schedule(requests); });
}

void LocalNotificationEngine::cancel(const Uuid& taskID) {
    onTimerThread([&taskID](Deliverer& d) { d.cancel(taskID); });
}

std::vector<ReminderRequest> LocalNotificationEngine::pendingRequests() {
    return onTimerThread([](Deliverer& d) { return d.pending(); });
}

void LocalNotificationEngine::deliverDue() {
    onTimerThread([](Deliverer& d) { d.deliverDue(); });
}

} // namespace kestrelane
