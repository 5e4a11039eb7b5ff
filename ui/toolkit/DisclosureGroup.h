#pragma once

#include <QWidget>

class QToolButton;
class QVBoxLayout;

namespace kestrelane {

// A disclosure group: a header button with a chevron and a title that shows
// or hides the content below it. It starts collapsed; the expanded state is
// the group's own (view state, not model state). For assistive technology
// the header is a button named by the title that reads as expandable, and as
// expanded while the content shows.
class DisclosureGroup : public QWidget {
    Q_OBJECT

public:
    explicit DisclosureGroup(const QString& title, QWidget* parent = nullptr);

    // The header's text (plain; '&' shows as itself).
    void setTitle(const QString& title);
    QString title() const { return title_; }
    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);
    // The layout of the content shown while expanded.
    QVBoxLayout* contentLayout() const { return contentLayout_; }
    QToolButton* header() const { return header_; }

signals:
    void expandedChanged(bool expanded);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyExpanded(bool expanded);
    // The chevron: down while expanded, else pointing the way the window
    // reads (right, or left from right to left).
    void applyChevron();

    QString title_;
    QToolButton* header_;
    QWidget* content_;
    QVBoxLayout* contentLayout_;
    bool expanded_ = false;
};

} // namespace kestrelane
