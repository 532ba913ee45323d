#include "ui/framework/Application.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace fw {
namespace {

QString& titleStorage()
{
    static QString title;
    return title;
}

QColor& backgroundStorage()
{
    static QColor colour;
    return colour;
}

} // namespace

void setApplicationTitle(const QString& title) { titleStorage() = title; }

QString applicationTitle()
{
    const QString& title = titleStorage();
    return title.isEmpty() ? QGuiApplication::applicationDisplayName() : title;
}

void setDialogBackground(const QColor& colour) { backgroundStorage() = colour; }

QColor dialogBackground() { return backgroundStorage(); }

void applyDialogColours(QWidget* widget)
{
    const QColor background = dialogBackground();
    if (!widget || !background.isValid()) return;
    QPalette palette = widget->palette();
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        palette.setColor(group, QPalette::Window, background);
    }
    palette.setColor(QPalette::Active, QPalette::WindowText, kDialogText);
    palette.setColor(QPalette::Inactive, QPalette::WindowText, kDialogText);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

int mulDiv(int a, int b, int c)
{
    if (c == 0) return -1;
    std::int64_t product = static_cast<std::int64_t>(a) * b;
    std::int64_t divisor = c;
    if (divisor < 0) {
        divisor = -divisor;
        product = -product;
    }
    // Round half away from zero, as the Windows function does.
    const std::int64_t half = divisor / 2;
    const std::int64_t result = product >= 0 ? (product + half) / divisor : -((-product + half) / divisor);
    if (result > std::numeric_limits<int>::max() || result < -std::numeric_limits<int>::max()) return -1;
    return static_cast<int>(result);
}

} // namespace fw
