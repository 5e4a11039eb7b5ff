#include "ui/window/DashboardView.h"

#include "app/AppModel.h"
#include "app/BlockingActions.h"
#include "app/DataNotice.h"
#include "app/ProtectionStatusLine.h"
#include "app/WindowModel.h"
#include "ui/dashboard/DataSafetyView.h"
#include "ui/dashboard/StatusInset.h"
#include "ui/toolkit/EmptyPlaceholder.h"
#include "ui/toolkit/FocusInView.h"
#include "ui/toolkit/FocusRing.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/PageFrame.h"
#include "ui/toolkit/ReturnPress.h"
#include "ui/toolkit/SymbolLabel.h"
#include "ui/toolkit/Symbols.h"
#include "ui/toolkit/UpdateCoalescer.h"
#include "ui/toolkit/ViewContext.h"
#include "ui/window/DataFileWays.h"
#include "ui/window/EditorSheet.h"
#include "ui/window/ErrorAlert.h"
#include "ui/window/Pages.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace kestrelane {

namespace {

constexpr int destinationRole = Qt::UserRole + 1;

// The sidebar's background: a shade apart from the window, with a hairline
// towards the detail area.
class SidebarPanel final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QColor window = palette().color(QPalette::Window);
        const QColor text = palette().color(QPalette::WindowText);
        const QColor shade = blend(window, text, isDarkPalette(palette()) ? 0.05 : 0.035);
        painter.fillRect(rect(), shade);
        painter.fillRect(QRect(width() - 1, 0, 1, height()), withOpacity(text, 0.10));
    }
};

// A sidebar row: symbol and title; the selected row on a rounded accent fill.
class SidebarDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), QFontMetrics(option.font).height() + 16};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const bool selected = option.state & QStyle::State_Selected;
        const bool active = option.state & QStyle::State_Active;
        const QRectF row = QRectF(option.rect).adjusted(8, 1, -8, -1);
        if (selected) {
            QPainterPath path;
            path.addRoundedRect(row, 6, 6);
            painter->fillPath(
                path, active ? accentFill(option.palette)
                             : withOpacity(option.palette.color(QPalette::WindowText), 0.12));
        } else if (option.state & QStyle::State_MouseOver) {
            QPainterPath path;
            path.addRoundedRect(row, 6, 6);
            painter->fillPath(path, withOpacity(option.palette.color(QPalette::WindowText), 0.05));
        }
        // The row the arrow keys are on, while the list has the keyboard focus.
        if ((option.state & QStyle::State_HasFocus) && option.widget &&
            option.widget->window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
            QPainterPath path;
            path.addRoundedRect(row.adjusted(1, 1, -1, -1), 5, 5);
            painter->setPen(QPen(selected && active
                                     ? option.palette.color(QPalette::HighlightedText)
                                     : toneColor(Tone::accent, option.palette),
                                 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawPath(path);
        }
        const bool onAccent = selected && active;
        const int iconSize = 17;
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        // Laid out from the leading edge, then mirrored in a right-to-left
        // window: the symbol stays beside its title.
        const QRect leadingIcon(static_cast<int>(row.left()) + 10,
                                option.rect.center().y() - iconSize / 2 + 1, iconSize, iconSize);
        const QRect leadingText(leadingIcon.right() + 9, option.rect.top(),
                                static_cast<int>(row.right()) - leadingIcon.right() - 12,
                                option.rect.height());
        const QRect iconRect = QStyle::visualRect(option.direction, option.rect, leadingIcon);
        const QRect textRect = QStyle::visualRect(option.direction, option.rect, leadingText);
        icon.paint(painter, iconRect, Qt::AlignCenter, onAccent ? QIcon::Selected : QIcon::Normal);
        painter->setPen(onAccent ? option.palette.color(QPalette::HighlightedText)
                                 : option.palette.color(QPalette::WindowText));
        painter->setFont(option.font);
        const QString title = index.data().toString();
        painter->setLayoutDirection(title.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        const Qt::Alignment edge =
            option.direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
        painter->drawText(
            textRect, Qt::AlignVCenter | edge | Qt::AlignAbsolute,
            painter->fontMetrics().elidedText(title, Qt::ElideRight, textRect.width()));
        painter->restore();
    }
};

// The sidebar's list. Its current row (where the arrow keys start, and the
// one assistive technology takes for focused) is the chosen page's row while
// the list has the keyboard focus, and none while the focus is elsewhere.
class SidebarList final : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    void focusInEvent(QFocusEvent* event) override {
        const QList<QListWidgetItem*> chosen = selectedItems();
        if (!chosen.isEmpty() && !currentIndex().isValid()) {
            // Told of with the list as it takes the focus, not apart.
            const QScopedValueRollback quiet(entering_, true);
            setCurrentItem(chosen.front(), QItemSelectionModel::NoUpdate);
        }
        QListWidget::focusInEvent(event);
    }

    void focusOutEvent(QFocusEvent* event) override {
        QListWidget::focusOutEvent(event);
        if (event->reason() != Qt::PopupFocusReason) {
            selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        }
    }

    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override {
        if (entering_) {
            QAbstractItemView::currentChanged(current, previous);
        } else {
            QListWidget::currentChanged(current, previous);
        }
    }

private:
    bool entering_ = false;
};

} // namespace

DashboardView::DashboardView(AppModel& model, ViewContext& context, QWidget* parent)
    : QWidget(parent), model_(model), context_(context) {
    // What it shows: the chosen page, the alert, the status line and the editor sheet.
    window_ = new WindowModel(model_, this);
    ways_ = new DataFileWays(model_, *window_, *this);
    connect(ways_, &DataFileWays::restoreChosen, this, [this] {
        model_.setDestination(Destination::dataSafety);
        refresh();
        if (auto* page = qobject_cast<DataSafetyView*>(page_.data())) {
            page->chooseRestore();
        }
    });
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    splitter->setHandleWidth(1);
    QWidget* sidebar = buildSidebar();
    splitter->addWidget(sidebar);

    auto* detailArea = new QWidget;
    detail_ = new QVBoxLayout(detailArea);
    detail_->setContentsMargins(0, 0, 0, 0);
    detail_->setSpacing(0);
    // Over the page while the data file cannot be used.
    notice_ = new SymbolLabel("exclamationmark.triangle.fill", QString(), TextStyle::callout,
                              Tone::orange);
    notice_->textLabel()->setWrapping(true);
    notice_->setContentsMargins(24, 12, 24, 12);
    notice_->hide();
    detail_->addWidget(notice_);
    splitter->addWidget(detailArea);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({sidebarWidth, 1040 - sidebarWidth});
    // Read in the order seen, the sidebar first: the splitter keeps its
    // children in an order of its own.
    detailArea->lower();
    sidebar->lower();

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    sheet_ = new EditorSheet(model_, context_, this);
    focusRing_ = new FocusRing(this);
    // The control with the focus stays in view, whatever moved it there.
    new FocusInView(this);
    returnPress_ = new ReturnPress(this);
    alert_ = new ErrorAlert(this);
    connect(alert_, &ErrorAlert::dismissed, this, [this] {
        if (window_->error()) {
            model_.dismissError();
        }
    });
    coalescer_ = new UpdateCoalescer(
        window_, &WindowModel::changed, [this] { refresh(); }, this);

    showPage(window_->page());
    refreshNotice(window_->dataNotice());
    syncSelection();
    refreshInset();
    // The sheet and the alert appear once the window is on screen.
    coalescer_->schedule();
}

DashboardView::~DashboardView() = default;

QWidget* DashboardView::buildSidebar() {
    auto* panel = new SidebarPanel;
    panel->setMinimumWidth(180);
    panel->setMaximumWidth(320);

    auto* title = new Label(QStringLiteral("Wrenmoor"), TextStyle::title3);
    title->setTextStyle(TextStyle::title3, QFont::Bold);
    title->setContentsMargins(18, 18, 18, 8);

    list_ = new SidebarList;
    list_->setAccessibleName(QStringLiteral("Wrenmoor"));
    FocusRing::drawsOwnRing(list_);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setItemDelegate(new SidebarDelegate(list_));
    list_->setMouseTracking(true);
    list_->viewport()->setAutoFillBackground(false);
    list_->setAutoFillBackground(false);
    list_->setStyleSheet(QStringLiteral("QListWidget { background: transparent; border: none; }"));
    list_->setIconSize(QSize(17, 17));
    for (const Destination::Case destination : Destination::allCases) {
        const Destination value(destination);
        auto* item = new QListWidgetItem(symbolIcon(value.icon(), Tone::accent),
                                         qtext(value.rawValue()), list_);
        item->setData(destinationRole, static_cast<int>(destination));
    }
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        const auto selected = list_->selectedItems();
        if (selected.isEmpty()) {
            // Unselected with Ctrl (a click or Space): the page stays, and so
            // does its row. Later, not now: choosing another row through
            // assistive technology clears the selection first.
            QMetaObject::invokeMethod(this, &DashboardView::syncSelection, Qt::QueuedConnection);
            return;
        }
        const auto destination =
            static_cast<Destination::Case>(selected.front()->data(destinationRole).toInt());
        if (window_->destination() != std::optional<Destination>(destination)) {
            model_.setDestination(Destination(destination));
        }
    });

    inset_ = new StatusInset;
    connect(inset_, &StatusInset::reapplyClicked, this,
            [this] { model_.blocking().retryProtection(); });
    connect(inset_, &StatusInset::actionChosen, ways_, &DataFileWays::take);

    auto* stack = new QVBoxLayout(panel);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(title);
    stack->addWidget(list_, 1);
    stack->addWidget(inset_);
    return panel;
}

void DashboardView::refresh() {
    const Destination wanted = window_->page();
    const std::optional<DataNotice> notice = window_->dataNotice();
    if (!page_ || wanted != pageDestination_ ||
        (notice && notice->replaces(wanted)) != noticePage_) {
        showPage(wanted);
    }
    refreshNotice(notice);
    syncSelection();
    refreshInset();
    sheet_->refresh();
    alert_->showError(window_->error());
}

void DashboardView::refreshInset() {
    // A way back that was taken takes its buttons away: the keyboard stays
    // on the status line (StatusInset), which says how things stand now.
    inset_->showLine(window_->statusLine());
    ways_->refresh();
}

QMessageBox* DashboardView::startAfreshConfirmation() const {
    return ways_->startAfreshConfirmation();
}

void DashboardView::showPage(Destination destination) {
    if (page_) {
        // Not deleted at once: the old page may be the one whose handler
        // changed the destination.
        page_->hide();
        detail_->removeWidget(page_);
        page_->deleteLater();
    }
    // Made inside the detail area: a page built elsewhere and moved in would
    // resolve the palette and fonts of all its widgets a second time.
    const std::optional<DataNotice> notice = window_->dataNotice();
    noticePage_ = notice && notice->replaces(destination);
    if (noticePage_) {
        // Tasks that could not be read are not shown as an empty day.
        auto* frame = new PageFrame(PageFrameStyle::standard(), detail_->parentWidget());
        frame->addChild(
            new EmptyPlaceholder("exclamationmark.triangle.fill", notice->title, notice->detail));
        page_ = frame;
    } else {
        page_ = makePage(destination, model_, context_, detail_->parentWidget());
    }
    // Its scroll areas are named by the page's title for assistive
    // technology (they are no stops for Tab).
    QList<QScrollArea*> areas = page_->findChildren<QScrollArea*>();
    if (auto* area = qobject_cast<QScrollArea*>(page_)) {
        areas.prepend(area);
    }
    for (QScrollArea* area : areas) {
        if (area->accessibleName().isEmpty()) {
            area->setAccessibleName(qtext(destination.rawValue()));
        }
    }
    pageDestination_ = destination;
    detail_->addWidget(page_);
}

void DashboardView::refreshNotice(const std::optional<DataNotice>& notice) {
    const bool shown = notice && !noticePage_;
    if (shown && notice_->text() != notice->line()) {
        notice_->setText(notice->line());
    }
    notice_->setVisible(shown);
}

void DashboardView::syncSelection() {
    const std::optional<Destination> destination = window_->destination();
    const QSignalBlocker blocker(list_);
    bool changed = false;
    for (int row = 0; row < list_->count(); ++row) {
        QListWidgetItem* item = list_->item(row);
        const bool chosen =
            destination && static_cast<Destination::Case>(item->data(destinationRole).toInt()) ==
                               destination->value();
        if (item->isSelected() != chosen) {
            item->setSelected(chosen);
            changed = true;
        }
        // The arrow keys start from the chosen row (SidebarList).
        if (chosen && list_->hasFocus() && list_->currentRow() != row) {
            list_->setCurrentRow(row, QItemSelectionModel::NoUpdate);
            changed = true;
        }
    }
    // Only a new selection repaints the list: the heartbeat publishes every
    // second, and the sidebar has nothing to show for it.
    if (changed) {
        list_->viewport()->update();
    }
}

} // namespace kestrelane
