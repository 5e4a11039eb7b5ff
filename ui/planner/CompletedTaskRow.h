#pragma once

#include <QWidget>

namespace kestrelane {

class ClampedLabel;
class Label;

// A task completed in the reviewed week: a green check, its title and its
// focused time ("01:25:00").
class CompletedTaskRow : public QWidget {
    Q_OBJECT

public:
    explicit CompletedTaskRow(QWidget* parent = nullptr);

    void setTask(const QString& title, const QString& elapsed);

    // The height a row showing these texts takes at `width`, as its layout
    // would give it, worked out from the fonts alone: cheap enough for a
    // week of thousands of completed tasks.
    int heightFor(const QString& title, const QString& elapsed, int width) const;

    ClampedLabel* title() const { return title_; }
    Label* elapsed() const { return elapsed_; }

private:
    static constexpr int verticalPadding = 4;

    QWidget* symbol_;
    ClampedLabel* title_;
    Label* elapsed_;
};

} // namespace kestrelane
