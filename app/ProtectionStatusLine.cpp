/*
 * Chooses what the protection status line shows from the model's published state. statusLineOf
 * gives a data-file problem precedence and builds its line with dataFileStatusLine. Otherwise,
 * protectionStatusLine checks, in order: waiting for the data file, the engine's protection phase,
 * a leftover block without a session, a reported error and an active engine, and falls back to
 * "Ready". Each branch fills the level, the caption, at most one of error or note, and the
 * buttons.
 */
#include "app/ProtectionStatusLine.h"

#include "app/AppModel.h"
#include "app/DataFileProblem.h"
#include "app/DerivedValues.h"
#include "app/PublishedState.h"
#include "app/SessionEngineState.h"
#include "qtsupport/QText.h"

namespace kestrelane {

ProtectionStatusLine protectionStatusLine(const std::optional<std::string>& protectionError,
                                          const SessionEngineState& sessions,
                                          bool waitingForDataFile) {
    // Checked before the engine, so while the data file is awaited, no session phase or error
    // shows.
    if (waitingForDataFile) {
        return {ProtectionLevel::waiting,
                QStringLiteral("Waiting for the data file\u2026"),
                std::nullopt,
                QStringLiteral("Another Kestrelane program is using it. Your tasks show once it "
                               "is free."),
                {}};
    }
    // Three phases return here; noSession and inForce fall through to the checks below, in their
    // order.
    switch (sessions.protection()) {
    case SessionProtection::applying:
        return {ProtectionLevel::waiting,
                QStringLiteral("Applying protection\u2026"),
                std::nullopt,
                QStringLiteral("Websites are not blocked until the hosts file holds the block."),
                {}};
    case SessionProtection::awaitingOtherProgram:
        return {ProtectionLevel::waiting,
                QStringLiteral("Waiting for protection\u2026"),
                std::nullopt,
                QStringLiteral("Another Kestrelane program started this session and is writing "
                               "its block to the hosts file. Websites are not blocked until it "
                               "has."),
                {}};
    case SessionProtection::notInForce:
        // Also before the model has published the engine's error.
        return {ProtectionLevel::needsAttention,
                QStringLiteral("Protection needs attention"),
                qtext(protectionError.value_or(
                    sessions.lastError.value_or("The websites of this session are not blocked."))),
                std::nullopt,
                {}};
    case SessionProtection::noSession:
    case SessionProtection::inForce:
        break;
    }
    // Checked before the published error, so the Remove Block button shows even while an error is
    // reported.
    if (sessions.blocksWithoutSession()) {
        return {ProtectionLevel::needsAttention,
                QStringLiteral("Websites still blocked"),
                std::nullopt,
                QStringLiteral("No session is running, but the hosts file still holds "
                               "Kestrelane's website block."),
                {{DataFileAction::removeBlock, QStringLiteral("Remove Block")}}};
    }
    if (protectionError) {
        return {ProtectionLevel::needsAttention,
                QStringLiteral("Protection needs attention"),
                qtext(*protectionError),
                std::nullopt,
                {}};
    }
    // With no error, only an active status gives "Blocking active"; every other status reads
    // "Ready".
    if (sessions.protectionStatus == ProtectionStatus::active) {
        return {ProtectionLevel::active,
                QStringLiteral("Blocking active"),
                std::nullopt,
                std::nullopt,
                {}};
    }
    return {ProtectionLevel::ready, QStringLiteral("Ready"), std::nullopt, std::nullopt, {}};
}

ProtectionStatusLine dataFileStatusLine(const DataFileProblem& problem, const DateText& dates) {
    // The path as std::filesystem::path::string() writes it, wrapped in straight double quotes.
    const std::string file = "\"" + problem.file.string() + "\"";
    const std::string nothingSaved = "Nothing is saved until you choose. ";
    // The caption, note and actions start empty and are filled below; error is never set, so this
    // line shows no "Reapply protection".
    ProtectionStatusLine line{.level = ProtectionLevel::dataFileProblem};
    std::string note;
    switch (problem.kind) {
    case DataFileProblem::Kind::missing:
        line.caption = QStringLiteral("Data file missing");
        // For a file given as state.json this reads "\"state.json\" is gone. Nothing is saved
        // until you choose. ", followed by the way-back text.
        note = file + " is gone. " + nothingSaved + wayBackText(problem, dates);
        break;
    case DataFileProblem::Kind::unreadable:
        line.caption = QStringLiteral("Data file cannot be read");
        note = file + ": " + asSentence(problem.reason) + " " + nothingSaved +
               wayBackText(problem, dates);
        break;
    case DataFileProblem::Kind::danglingLink:
        line.caption = QStringLiteral("Data file cannot be read");
        // Names no file, and puts its note about saving after the way back rather than before it.
        note = asSentence(problem.reason) + " " + wayBackText(problem, dates) +
               " Nothing is saved meanwhile.";
        break;
    case DataFileProblem::Kind::notPrivate:
        line.caption = QStringLiteral("Data folder not private");
        // The reason alone, with no way back and no saving note.
        note = problem.reason;
        break;
    }
    line.note = qtext(note);
    // The two optional buttons come first, when their data exists; "Restore Backup…" and "Start
    // Afresh…" always follow, in that order.
    if (problem.offersWayBack()) {
        if (problem.shownData) {
            line.actions.push_back(
                {DataFileAction::saveShownData, QStringLiteral("Save Shown Data")});
        }
        if (problem.latestStateBackup) {
            line.actions.push_back(
                {DataFileAction::restoreLatestStateBackup, QStringLiteral("Restore State Backup")});
        }
        line.actions.push_back(
            {DataFileAction::restoreBackup, QStringLiteral("Restore Backup\u2026")});
        line.actions.push_back({DataFileAction::startAfresh, QStringLiteral("Start Afresh\u2026")});
    }
    return line;
}

ProtectionStatusLine statusLineOf(const AppModel& model) {
    // A data-file problem outranks anything protection reports, since nothing, protection
    // included, is saved until the user chooses.
    if (const auto& problem = model.published().dataFileProblem()) {
        return dataFileStatusLine(*problem, model.derived().dateText());
    }
    return protectionStatusLine(model.published().protectionError(),
                                model.published().blockingSessions(),
                                model.published().waitingForDataFile());
}

} // namespace kestrelane
