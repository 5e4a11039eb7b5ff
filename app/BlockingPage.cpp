/*
 * Builds the blocking page's display values from a snapshot of the session engine and the user's
 * picker choices. `blockingPage` picks the title from the protection status. It picks the subtitle
 * from whether a block stands without a session, whether a session runs, and whether that session
 * protects a task. It fills the session card only while a session is active, and always fills the
 * start card. The static helpers map picker indices to durations and modes and back, reading
 * `DurationChoice::allCases` and `modeOptions` in order, so the indices the page holds agree with
 * those the pickers send back.
 */
#include "app/BlockingPage.h"

#include "qtsupport/QText.h"

#include <algorithm>
#include <array>
#include <limits>

namespace kestrelane {

namespace {

// What the session card says while the block is not in force.
std::optional<QString> notBlockedText(SessionProtection protection) {
    // Both the applying and the awaiting states say "not blocked yet". The noSession and inForce
    // states give no line, and the card then shows nothing under the mode.
    switch (protection) {
    case SessionProtection::applying:
    case SessionProtection::awaitingOtherProgram:
        return QStringLiteral("Websites are not blocked yet.");
    case SessionProtection::notInForce:
        return QStringLiteral("Websites are not blocked.");
    case SessionProtection::noSession:
    case SessionProtection::inForce:
        break;
    }
    return std::nullopt;
}

// The mode picker's segments, in order.
struct ModeOption {
    SessionMode mode;
    const char* title;
};
// This order fixes the picker's indices, flexible 0 and strict 1. `modeTitles`, `modeAt` and
// `modeIndexOf` all read it.
constexpr std::array<ModeOption, 2> modeOptions{{
    {SessionMode::flexible, "Flexible"},
    {SessionMode::strict, "Strict"},
}};

int modeIndexOf(SessionMode mode) {
    const auto found =
        std::find_if(modeOptions.begin(), modeOptions.end(),
                     [mode](const ModeOption& option) { return option.mode == mode; });
    // A mode missing from the table falls back to index 0, the flexible segment.
    return found == modeOptions.end() ? 0 : static_cast<int>(found - modeOptions.begin());
}

int indexOf(DurationChoice choice) {
    const auto& cases = DurationChoice::allCases;
    // A value not in `allCases` gives `allCases.size()`, one past the picker's last entry.
    return static_cast<int>(std::find(cases.begin(), cases.end(), choice.value()) - cases.begin());
}

} // namespace

QStringList BlockingPage::durationTitles() {
    QStringList titles;
    for (const DurationChoice::Case choice : DurationChoice::allCases) {
        titles << qtext(DurationChoice(choice).title());
    }
    return titles;
}

std::optional<DurationChoice> BlockingPage::durationAt(int index) {
    // A negative or past-the-end index gives none, so the caller can ignore a picker index with no
    // choice behind it.
    if (index < 0 || index >= static_cast<int>(DurationChoice::allCases.size())) {
        return std::nullopt;
    }
    return DurationChoice::allCases[static_cast<std::size_t>(index)];
}

QStringList BlockingPage::modeTitles() {
    QStringList titles;
    for (const ModeOption& option : modeOptions) {
        titles << qtext(option.title);
    }
    return titles;
}

SessionMode BlockingPage::modeAt(int index) {
    // An out-of-range index falls back to flexible instead of failing.
    if (index < 0 || index >= static_cast<int>(modeOptions.size())) {
        return SessionMode::flexible;
    }
    return modeOptions[static_cast<std::size_t>(index)].mode;
}

QString BlockingPage::minutesText(int minutes) {
    return QString::number(minutes) + QStringLiteral(" minutes");
}

BlockingPage blockingPage(const BlockingPageInput& input) {
    const SessionEngineState& sessions = input.sessions;
    BlockingPage page;
    // The engine is active only once the block was written and found.
    page.title = sessions.protectionStatus == ProtectionStatus::active
                     ? QStringLiteral("Focus Active")
                     : QStringLiteral("Website Blocking");
    // A block left without a session takes precedence over every other subtitle, even while no
    // session runs.
    if (sessions.blocksWithoutSession()) {
        page.subtitle = QStringLiteral(
            "Websites are still blocked: no session is running, but the hosts file holds "
            "Kestrelane's block. \u201cRemove Block\u201d in the sidebar takes it out.");
    } else if (!sessions.activeSession) {
        page.subtitle = QStringLiteral("Protect a task or start a standalone blocking session.");
    } else if (input.protectedTask) {
        page.subtitle = QStringLiteral("Blocking protects your focus on \u201c") +
                        qtext(*input.protectedTask) + QStringLiteral("\u201d.");
    } else {
        page.subtitle = QStringLiteral(
            "A standalone blocking session runs: the domains below stay blocked until it ends.");
    }
    // The card exists only while the engine holds a session. `offersEnd` and the not-blocked line
    // come straight from the engine's state.
    if (const std::optional<BlockSession>& session = sessions.activeSession) {
        page.session = BlockingSessionCard{qtext(input.countdown),
                                           session->mode == SessionMode::strict
                                               ? QStringLiteral("Strict session")
                                               : QStringLiteral("Flexible session"),
                                           qtext(session->group.name), sessions.offersEnd(),
                                           notBlockedText(sessions.protection())};
    }
    page.start.durationIndex = indexOf(input.durationChoice);
    page.start.customMinutesShown = input.durationChoice == DurationChoice::custom;
    // The stored value is 64-bit but the stepper holds an int, so the value is clamped. For
    // example, 3000000000 becomes 2147483647 and a negative overflow becomes the int minimum.
    page.start.customMinutes = static_cast<int>(std::clamp<std::int64_t>(
        input.customMinutes, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    page.start.modeIndex = modeIndexOf(input.selectedMode);
    // Only this flag chooses between the two notes and their symbol names.
    if (input.asksForApproval) {
        page.start.approvalNote = QStringLiteral(
            "Your system asks for administrator approval. Wrenmoor never stores your password.");
        page.start.approvalSymbol = "touchid";
    } else {
        // Root is never asked: saying it would be would be false.
        page.start.approvalNote =
            QStringLiteral("Wrenmoor runs with administrator rights here: it changes the hosts "
                           "file directly, without asking for approval.");
        page.start.approvalSymbol = "lock.fill";
    }
    // Copied from the engine's state, with no rule of its own here.
    page.domainsLocked = sessions.domainsLocked();
    return page;
}

} // namespace kestrelane
