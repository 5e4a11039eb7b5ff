#pragma once

#include <QWidget>
#include <string_view>

namespace kestrelane {

class Label;

// The standard empty-content placeholder: a large symbol over a bold title
// and a secondary description, centred.
class EmptyPlaceholder : public QWidget {
    Q_OBJECT

public:
    EmptyPlaceholder(std::string_view symbol, const QString& title, const QString& description,
                     QWidget* parent = nullptr);

    Label* title() const { return title_; }
    Label* description() const { return description_; }

private:
    Label* title_;
    Label* description_;
};

} // namespace kestrelane
