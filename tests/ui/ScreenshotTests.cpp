// Pictures of the window and the toolkit, for a person to look at: written
// only when KESTRELANE_SCREENSHOTS names a folder (skipped otherwise).

#include "UiTesting.h"
#include "dashboard/DashboardView.h"
#include "planner/PriorityBadge.h"
#include "toolkit/Card.h"
#include "toolkit/DisclosureGroup.h"
#include "toolkit/EmptyPlaceholder.h"
#include "toolkit/Label.h"
#include "toolkit/PageFrame.h"
#include "toolkit/SegmentedPicker.h"
#include "toolkit/Stepper.h"
#include "toolkit/SymbolLabel.h"
#include "toolkit/Symbols.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>

namespace kestrelane {
namespace {

using testing::settle;

using testing::Appearance;
using testing::appearances;

class Screenshots : public testing::ScreenshotTest {};

QWidget* gallery() {
    auto* frame = new PageFrame;
    frame->addChild(new PageHeader(QStringLiteral("Toolkit"),
                                   QStringLiteral("Every building block of the pages.")));
    auto* card = new Card;
    card->setExpandsToWidth(true);
    card->contentLayout()->setSpacing(12);
    card->contentLayout()->addWidget(new SymbolLabel("lock.fill", QStringLiteral("Start Blocking"),
                                                     TextStyle::headline, Tone::primary));
    card->contentLayout()->addWidget(new SegmentedPicker(
        QStringLiteral("Duration"), {QStringLiteral("25 min"), QStringLiteral("1 hour"),
                                     QStringLiteral("4 hours"), QStringLiteral("Custom")}));
    static_cast<SegmentedPicker*>(card->contentLayout()->itemAt(1)->widget())->setCurrentIndex(0);
    auto* stepper = new Stepper(
        1, 1440, 1, [](int v) { return QString::number(v) + QStringLiteral(" minutes"); });
    stepper->setValue(90);
    card->contentLayout()->addWidget(stepper);
    auto* badges = new QHBoxLayout;
    for (const auto priority : allCases<TaskPriority>()) {
        badges->addWidget(new PriorityBadge(priority));
    }
    badges->addStretch(1);
    card->contentLayout()->addLayout(badges);
    card->contentLayout()->addWidget(new SymbolLabel("bell.slash",
                                                     QStringLiteral("Notifications are disabled."),
                                                     TextStyle::callout, Tone::orange));
    frame->addChild(card);

    auto* small = new Card;
    small->contentLayout()->addWidget(new SymbolLabel(
        "checkmark.shield.fill", QStringLiteral("Protected today · Kestrelane-2026-12-14.json"),
        TextStyle::body, Tone::green));
    frame->addChild(small);

    auto* empty = new Card;
    empty->setExpandsToWidth(true);
    empty->contentLayout()->addWidget(
        new EmptyPlaceholder("checkmark.circle.fill", QStringLiteral("Day cleared"),
                             QStringLiteral("Add a task or choose another day.")));
    frame->addChild(empty);

    auto* group = new DisclosureGroup(QStringLiteral("Completed (2)"));
    group->contentLayout()->addWidget(new Label(QStringLiteral("Write report"), TextStyle::body));
    group->setExpanded(true);
    frame->addChild(group);

    auto* symbols = new Card;
    symbols->setExpandsToWidth(true);
    auto* grid = new QGridLayout;
    grid->setSpacing(14);
    const QStringList names = allSymbolNames();
    for (int i = 0; i < names.size(); ++i) {
        auto* image = new SymbolImage(names[i].toStdString(), 24, Tone::primary);
        image->setToolTip(names[i]);
        grid->addWidget(image, i / 12, i % 12);
    }
    symbols->contentLayout()->addLayout(grid);
    frame->addChild(symbols);
    return frame;
}

TEST_F(Screenshots, Toolkit) {
    for (const Appearance& appearance : appearances()) {
        QApplication::setPalette(appearance.palette);
        std::unique_ptr<QWidget> page(gallery());
        page->resize(900, 1000);
        page->show();
        settle();
        testing::screenshot(*page, QStringLiteral("toolkit-") + QLatin1String(appearance.name));
    }
}

TEST_F(Screenshots, Window) {
    for (const Appearance& appearance : appearances()) {
        QApplication::setPalette(appearance.palette);
        testing::ViewFixture fixture;
        auto model = fixture.compose();
        for (const QSize size : {QSize(1040, 780), QSize(860, 680)}) {
            DashboardView view(*model, fixture.context, {std::chrono::hours(1)});
            bool recovered = false;
            QObject::connect(view.loop(), &HeartbeatLoop::recoveryFinished,
                             [&recovered] { recovered = true; });
            view.resize(size);
            view.show();
            ASSERT_TRUE(testing::waitUntil([&recovered] { return recovered; }));
            // What the foot of the sidebar shows when protection needs attention.
            model->setProtectionError(
                "The hosts file could not be written: the administrator prompt was "
                "dismissed. Try again to restore the block.");
            settle();
            testing::screenshot(
                view, QStringLiteral("window-%1x%2-")
                              .arg(QString::number(size.width()), QString::number(size.height())) +
                          QLatin1String(appearance.name));
        }
    }
}

} // namespace
} // namespace kestrelane
