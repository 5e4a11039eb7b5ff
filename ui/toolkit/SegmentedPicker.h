#pragma once

#include <QAbstractButton>
#include <QStringList>
#include <QWidget>
#include <vector>

class QButtonGroup;

namespace kestrelane {

// A segmented control: a row of mutually exclusive segments on a rounded
// track, the chosen one raised. Each segment is a real checkable button with
// its label as accessible name; the picker's title is its accessible name.
class SegmentedPicker : public QWidget {
    Q_OBJECT

public:
    SegmentedPicker(const QString& title, const QStringList& labels, QWidget* parent = nullptr);

    // -1 when no segment is chosen.
    int currentIndex() const;
    // Chooses a segment without emitting activated(); -1 clears the choice.
    void setCurrentIndex(int index);
    int count() const { return static_cast<int>(segments_.size()); }
    QAbstractButton* segment(int index) const { return segments_.at(static_cast<size_t>(index)); }

signals:
    // The user chose the segment at `index`.
    void activated(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QButtonGroup* group_;
    std::vector<QAbstractButton*> segments_;
};

} // namespace kestrelane
