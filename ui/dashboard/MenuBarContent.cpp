#include "ui/dashboard/MenuBarContent.h"

#include "ui/dashboard/StatusInset.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/TextStyle.h"
#include "ui/toolkit/Tone.h"

#include <QAction>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

namespace kestrelane {

namespace {

// Rows of the same kinds, commands and looks are shown by the same items.
bool sameShape(const TrayMenuRow& a, const TrayMenuRow& b) {
    return a.kind == b.kind && a.command == b.command && a.look == b.look;
}

// The dot of the window's status line, in the menu's own colours.
QIcon statusDot(ProtectionLevel level, const QPalette& palette) {
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    constexpr int size = 16;
    constexpr qreal diameter = 8;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(toneColor(statusTone(level), palette));
    painter.drawEllipse(QRectF((size - diameter) / 2, (size - diameter) / 2, diameter, diameter));
    painter.end();
    return QIcon(pixmap);
}

} // namespace

MenuBarContent::MenuBarContent(Actions actions, QObject* parent)
    : QObject(parent), actions_(std::move(actions)), menu_(std::make_unique<QMenu>()) {
    connect(menu_.get(), &QMenu::aboutToShow, this, &MenuBarContent::aboutToShow);
    display({});
}

MenuBarContent::~MenuBarContent() = default;

void MenuBarContent::display(const TrayMenuState& state) {
    std::vector<TrayMenuRow> rows = trayMenuRows(state);
    if (rows == rows_) {
        return;
    }
    const QList<QAction*> items = menu_->actions();
    if (rows.size() != rows_.size() ||
        !std::equal(rows.begin(), rows.end(), rows_.begin(), sameShape)) {
        rebuild(rows);
    } else {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i] != rows_[i]) {
                showRow(items.at(static_cast<qsizetype>(i)), rows[i]);
            }
        }
    }
    rows_ = std::move(rows);
}

void MenuBarContent::rebuild(const std::vector<TrayMenuRow>& rows) {
    // The menu's own items go with it (an open menu forgets the one it was
    // on); one item per row is made again.
    menu_->clear();
    for (const TrayMenuRow& row : rows) {
        addRow(row);
    }
}

QAction* MenuBarContent::addRow(const TrayMenuRow& row) {
    if (row.kind == TrayMenuRow::Kind::separator) {
        return menu_->addSeparator();
    }
    QAction* action = menu_->addAction(QString());
    action->setMenuRole(QAction::NoRole);
    if (row.look == TrayMenuRow::Look::heading) {
        action->setFont(textStyleFont(TextStyle::headline));
    }
    // A line tells; chosen, it does nothing (the menu closes as after any
    // choice).
    if (row.kind == TrayMenuRow::Kind::command) {
        connect(action, &QAction::triggered, this, [this, command = row.command] { run(command); });
    }
    showRow(action, row);
    return action;
}

void MenuBarContent::showRow(QAction* action, const TrayMenuRow& row) {
    // A line from data (a task's title) is cut with "…" at a width a menu
    // can show; only as much of it as could show is measured.
    QString text = row.text;
    if (row.kind == TrayMenuRow::Kind::line) {
        const QFont font = action->font().resolve(menu_->font());
        text = QFontMetrics(font).elidedText(text.left(maximumLineLength), Qt::ElideRight,
                                             maximumLineWidth);
    }
    // Text from data: no '&' becomes a mnemonic, no tab a shortcut column.
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text = mnemonicSafe(text);
    if (action->text() != text) {
        action->setText(text);
    }
    if (row.look == TrayMenuRow::Look::protection) {
        action->setIcon(statusDot(row.level, menu_->palette()));
    }
}

void MenuBarContent::run(TrayMenuRow::Command command) {
    switch (command) {
    case TrayMenuRow::Command::openWindow:
        if (actions_.openWindow) {
            actions_.openWindow();
        }
        return;
    case TrayMenuRow::Command::pause:
        emit pauseRequested();
        return;
    case TrayMenuRow::Command::complete:
        emit completeRequested();
        return;
    case TrayMenuRow::Command::resume:
        emit resumeRequested();
        return;
    case TrayMenuRow::Command::endSession:
        emit endSessionRequested();
        return;
    case TrayMenuRow::Command::quit:
        if (actions_.quit) {
            actions_.quit();
        }
        return;
    case TrayMenuRow::Command::none:
        return;
    }
}

} // namespace kestrelane
