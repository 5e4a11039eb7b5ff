#include "UiTesting.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QStyle>
#include <QWidget>

namespace kestrelane::testing {

void FakeFilePicker::chooseSaveFile(QWidget*, const QString& suggestedName, Chosen chosen) {
    suggestedNames.push_back(suggestedName);
    answer(chosen);
}

void FakeFilePicker::chooseOpenFile(QWidget*, Chosen chosen) {
    ++openPanels;
    answer(chosen);
}

void FakeFilePicker::answer(const Chosen& chosen) {
    if (answers.empty()) {
        return;
    }
    const auto next = answers.front();
    answers.pop_front();
    if (next) {
        chosen(*next);
    }
}

QPalette darkPalette() {
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x1e, 0x1e, 0x1e));
    palette.setColor(QPalette::WindowText, QColor(0xf2, 0xf2, 0xf2));
    palette.setColor(QPalette::Base, QColor(0x28, 0x28, 0x28));
    palette.setColor(QPalette::AlternateBase, QColor(0x30, 0x30, 0x30));
    palette.setColor(QPalette::Text, QColor(0xf2, 0xf2, 0xf2));
    palette.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    palette.setColor(QPalette::ButtonText, QColor(0xf2, 0xf2, 0xf2));
    palette.setColor(QPalette::Highlight, QColor(0x0a, 0x84, 0xff));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, QColor(0x8a, 0x8a, 0x8a));
    palette.setColor(QPalette::ToolTipBase, QColor(0x30, 0x30, 0x30));
    palette.setColor(QPalette::ToolTipText, QColor(0xf2, 0xf2, 0xf2));
    palette.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
    palette.setColor(QPalette::Midlight, QColor(0x40, 0x40, 0x40));
    palette.setColor(QPalette::Mid, QColor(0x30, 0x30, 0x30));
    palette.setColor(QPalette::Dark, QColor(0x10, 0x10, 0x10));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    return palette;
}

QPalette lightPalette() {
    return QApplication::style()->standardPalette();
}

void settle() {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
    }
}

void screenshot(QWidget& widget, const QString& name) {
    const QString folder = qEnvironmentVariable("KESTRELANE_SCREENSHOTS");
    if (folder.isEmpty()) {
        return;
    }
    QDir().mkpath(folder);
    widget.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

std::vector<Appearance> appearances() {
    return {{"light", lightPalette()}, {"dark", darkPalette()}};
}

void ScreenshotTest::SetUp() {
    if (qEnvironmentVariableIsEmpty("KESTRELANE_SCREENSHOTS")) {
        GTEST_SKIP() << "KESTRELANE_SCREENSHOTS is not set";
    }
    saved_ = QApplication::palette();
}

void ScreenshotTest::TearDown() {
    QApplication::setPalette(saved_);
}

} // namespace kestrelane::testing
