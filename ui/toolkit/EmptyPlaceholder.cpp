/*
 * Builds the empty-content placeholder as one centred column: a symbol at size 40, a little extra
 * space, then a wrapping bold title and a wrapping secondary description.
 */
#include "ui/toolkit/EmptyPlaceholder.h"

#include "ui/toolkit/Label.h"
#include "ui/toolkit/SymbolLabel.h"

#include <QVBoxLayout>

namespace kestrelane {

EmptyPlaceholder::EmptyPlaceholder(std::string_view symbol, const QString& title,
                                   const QString& description, QWidget* parent)
    : QWidget(parent), title_(new Label(title, TextStyle::title2)),
      description_(new Label(description, TextStyle::body, Tone::secondary)) {
    // The bold weight is laid over the title2 style the initializer already gave.
    title_->setTextStyle(TextStyle::title2, QFont::Bold);
    title_->setAlignment(Qt::AlignHCenter);
    title_->setWrapping(true);
    description_->setAlignment(Qt::AlignHCenter);
    description_->setWrapping(true);
    auto* image = new SymbolImage(symbol, 40, Tone::secondary);
    auto* stack = new QVBoxLayout(this);
    // The only margins are at the top and bottom, so the wrapped lines can use the whole width
    // they are given.
    stack->setContentsMargins(0, 12, 0, 12);
    stack->setSpacing(8);
    stack->addWidget(image, 0, Qt::AlignHCenter);
    stack->addSpacing(4);
    stack->addWidget(title_);
    stack->addWidget(description_);
}

} // namespace kestrelane
