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

} // namespace

void setApplicationTitle(const QString& title) { titleStorage() = title; }

QString applicationTitle()
{
    const QString& title = titleStorage();
    return title.isEmpty() ? QGuiApplication::applicationDisplayName() : title;
}

void applyDialogColours(QWidget* widget)
{
    if (!widget) return;
    QPalette palette = widget->palette();
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        palette.setColor(group, QPalette::Window, kDialogBackground);
    }
    palette.setColor(QPalette::Active, QPalette::WindowText, kDialogText);
    palette.setColor(QPalette::Inactive, QPalette::WindowText, kDialogText);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void installFontSubstitutions()
{
    // The Windows faces the resources name; each maps onto the installed sans,
    // with the CJK faces after it so Chinese text falls back glyph by glyph.
    static const char* const windowsFaces[] = {
        "MS Sans Serif",
        "MS sans Serif",
        "MS Shell Dlg",
        "MS Shell Dlg 2",
        "System",
        "Arial",
        "宋体",
        "SimSun",
    };
    const QStringList installed = {
        QStringLiteral("DejaVu Sans"),
        QStringLiteral("Noto Sans"),
        QStringLiteral("Noto Sans CJK SC"),
        QStringLiteral("WenQuanYi Micro Hei"),
        QStringLiteral("WenQuanYi Zen Hei"),
    };
    for (const char* face : windowsFaces) {
        const QString name = QString::fromUtf8(face);
        QFont::removeSubstitutions(name);
        QFont::insertSubstitutions(name, installed);
    }
}

QFont logicalFont(const QString& face, int points, int weight, const QWidget* reference)
{
    QFont font(face);
    font.setStyleHint(QFont::SansSerif);
    int dpiY = 96;
    if (reference) {
        dpiY = reference->logicalDpiY();
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        dpiY = qRound(screen->logicalDotsPerInchY());
    }
    // A negative CreateFont height is the character height without internal
    // leading, which is what Qt calls the pixel size.
    const int pixels = mulDiv(points, dpiY, 72);
    if (pixels > 0) font.setPixelSize(pixels);
    const int clamped = weight <= 0 ? 400 : std::min(weight, 1000);
    font.setWeight(static_cast<QFont::Weight>(clamped));
    return font;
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
