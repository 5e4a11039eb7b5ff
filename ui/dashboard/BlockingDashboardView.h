#pragma once

#include "ui/toolkit/PageFrame.h"

namespace kestrelane {

class ActionButton;
class AppModel;
class BlockingPageModel;
class Card;
class DomainEditorView;
class Label;
class SymbolImage;
class SegmentedPicker;
class Stepper;
class UpdateCoalescer;

// The page of the destination "Blocking": the header ("Focus Active" while
// protection is active, "Website Blocking" otherwise), the session card, the
// domain editor of the selected group and the closing caption.
//
// The session card is the running session's card (countdown, mode, group and,
// for a session that offers it, "End Session") while the engine holds a
// session, and the start card otherwise (duration, the custom minutes for
// "Custom", mode, "Start Blocking" and the approval note). The domain editor
// is locked while the engine's session locks the domains. The page keeps no
// state: everything follows the model, updated in place.
class BlockingDashboardView : public PageFrame {
    Q_OBJECT

public:
    static constexpr int minutesMinimum = 1;
    static constexpr int minutesMaximum = 1440;

    explicit BlockingDashboardView(AppModel& model, QWidget* parent = nullptr);

    // Brings the page in line with the model.
    void refresh();

    PageHeader* header() const { return header_; }
    Card* sessionCard() const { return sessionCard_; }
    Label* countdown() const { return countdown_; }
    Label* modeLine() const { return modeLine_; }
    Label* sessionGroup() const { return sessionGroup_; }
    // Shown while the session's block is not in force.
    Label* notBlocked() const { return notBlocked_; }
    ActionButton* endSessionButton() const { return endSession_; }
    Card* startCard() const { return startCard_; }
    SegmentedPicker* durationPicker() const { return duration_; }
    Stepper* customMinutes() const { return minutes_; }
    SegmentedPicker* modePicker() const { return mode_; }
    ActionButton* startButton() const { return start_; }
    // How the block gets written ("Your system asks for administrator
    // approval…"), under the start button.
    Label* approvalNote() const { return approvalNote_; }
    DomainEditorView* domainEditor() const { return editor_; }

private:
    Card* buildSessionCard();
    Card* buildStartCard();

    AppModel& model_;
    BlockingPageModel* page_;
    PageHeader* header_;
    Card* sessionCard_ = nullptr;
    Label* countdown_ = nullptr;
    Label* modeLine_ = nullptr;
    Label* sessionGroup_ = nullptr;
    Label* notBlocked_ = nullptr;
    ActionButton* endSession_ = nullptr;
    Card* startCard_ = nullptr;
    SegmentedPicker* duration_ = nullptr;
    Stepper* minutes_ = nullptr;
    SegmentedPicker* mode_ = nullptr;
    ActionButton* start_ = nullptr;
    Label* approvalNote_ = nullptr;
    SymbolImage* approvalSymbol_ = nullptr;
    DomainEditorView* editor_ = nullptr;
    UpdateCoalescer* coalescer_ = nullptr;
};

} // namespace kestrelane
