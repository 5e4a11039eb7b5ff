#pragma once

#include <QAbstractButton>
#include <QStringList>
#include <QWidget>
#include <vector>

class QButtonGroup;

namespace kestrelane {

// A segmented control: a row of mutually exclusive segments on a rounded
// track, the chosen one raised. For assistive technology it is one group,
// named by its title, of radio buttons named by their labels: the chosen one
// reads as checked and selected, and a segment's press or toggle action
// chooses it. From the keyboard it is one Tab stop (the chosen segment); the
// arrow keys, Home and End choose another.
class SegmentedPicker : public QWidget {
    Q_OBJECT

public:
    SegmentedPicker(const QString& title, const QStringList& labels, QWidget* parent = nullptr);

    // -1 when no segment is chosen.
    int currentIndex() const;
    // Chooses a segment; -1 clears the choice.
    void setCurrentIndex(int index);
    int count() const { return static_cast<int>(segments_.size()); }
    QAbstractButton* segment(int index) const { return segments_.at(static_cast<size_t>(index)); }

signals:
    // The chosen segment changed, whoever changed it: a click, a key,
    // assistive technology or setCurrentIndex(). -1 when none is chosen.
    void valueChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void segmentToggled();
    // Only the chosen segment (or the first, while none is) takes Tab.
    void updateTabStop();

    QButtonGroup* group_;
    std::vector<QAbstractButton*> segments_;
    int reported_ = -1;
};

} // namespace kestrelane
