#pragma once

#include "app/AppTypes.h"
#include "app/SessionEngineState.h"
#include "core/model/BlockSession.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrelane {

// The running session's card of the blocking page.
struct BlockingSessionCard {
    QString countdown;
    // "Strict session" or "Flexible session".
    QString mode;
    QString group;
    // Whether "End Session" is offered (a flexible session).
    bool offersEnd = false;
    // Under the mode line while the session's block is not in force: that
    // its websites are not blocked (yet).
    std::optional<QString> notBlocked;

    bool operator==(const BlockingSessionCard&) const = default;
};

// The start card's choices, as the pickers show them.
struct BlockingStartCard {
    int durationIndex = 0;
    // The custom minutes show only for "Custom".
    bool customMinutesShown = false;
    // The stored minutes, within an int.
    int customMinutes = 0;
    // The selected mode's place among BlockingPage::modeTitles().
    int modeIndex = 0;
    // The note under "Start Blocking": how the block gets written, and its
    // symbol.
    QString approvalNote;
    std::string_view approvalSymbol;

    bool operator==(const BlockingStartCard&) const = default;
};

// What the blocking page shows: the header's title, the running session's
// card while the engine holds a session, else the start card, and whether
// the domain editor is locked.
struct BlockingPage {
    // "Focus Active" while protection is active, else "Website Blocking".
    QString title;
    // What the page offers, or while a session runs, what runs; while a
    // block stays without a session, that websites are still blocked.
    QString subtitle;
    std::optional<BlockingSessionCard> session;
    BlockingStartCard start;
    bool domainsLocked = false;

    bool operator==(const BlockingPage&) const = default;

    // The duration picker's titles, in the order of DurationChoice::allCases.
    static QStringList durationTitles();
    // The picker's index back to its choice; none outside the picker.
    static std::optional<DurationChoice> durationAt(int index);
    // The mode picker's titles: "Flexible", "Strict".
    static QStringList modeTitles();
    // The mode picker's index back to its mode; flexible outside the picker.
    static SessionMode modeAt(int index);
    // The custom minutes as the stepper shows them: "90 minutes".
    static QString minutesText(int minutes);
};

// What the page's values are made from.
struct BlockingPageInput {
    SessionEngineState sessions;
    DurationChoice durationChoice = DurationChoice::twentyFive;
    std::int64_t customMinutes = 0;
    SessionMode selectedMode = SessionMode::flexible;
    // The running session's countdown text.
    std::string countdown;
    // The title of the task in focus whose group the running session blocks:
    // the session is that task's, not a standalone one.
    std::optional<std::string> protectedTask;
    // Whether writing the block asks for the administrator's approval (not
    // for an app running as root).
    bool asksForApproval = true;
};

BlockingPage blockingPage(const BlockingPageInput& input);

} // namespace kestrelane
