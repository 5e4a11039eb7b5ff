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

    ClampedLabel* title() const { return title_; }
    Label* elapsed() const { return elapsed_; }

private:
    ClampedLabel* title_;
    Label* elapsed_;
};

} // namespace kestrelane
