#include "ui/framework/DrawnIcon.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

#include <map>
#include <tuple>
#include <utility>

namespace fw {
namespace {

class DrawnIconEngine final : public QIconEngine {
public:
    DrawnIconEngine(IconDrawing draw, QList<QSize> sizes)
        : m_draw(std::move(draw))
        , m_sizes(std::move(sizes))
    {
    }

    QIconEngine* clone() const override { return new DrawnIconEngine(*this); }
    QString key() const override { return QStringLiteral("fw::DrawnIconEngine"); }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        QSize best;
        for (const QSize& offered : m_sizes) {
            if (offered.width() <= size.width() && offered.height() <= size.height()
                && offered.width() * offered.height() > best.width() * best.height()) {
                best = offered;
            }
        }
        if (best.isValid() || m_sizes.isEmpty() || size.isEmpty()) return best;
        return m_sizes.first().scaled(size, Qt::KeepAspectRatio);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return m_sizes; }
    bool isNull() override { return m_sizes.isEmpty(); }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        const QSize actual = actualSize(size, mode, state);
        if (actual.isEmpty()) return {};
        const auto key = std::make_tuple(actual.width(), actual.height(), static_cast<int>(mode));
        if (const auto found = m_made.find(key); found != m_made.end()) return found->second;

        QPixmap image;
        if (mode == QIcon::Normal || mode == QIcon::Active) {
            image = QPixmap(actual);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            m_draw(painter, actual);
        } else {
            image = pixmap(actual, QIcon::Normal, state);
            if (QApplication::instance() != nullptr) {
                QStyleOption option;
                option.palette = QApplication::palette();
                image = QApplication::style()->generatedIconPixmap(mode, image, &option);
            }
        }
        m_made.emplace(key, image);
        return image;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        QPixmap image = pixmap((QSizeF(rect.size()) * ratio).toSize(), mode, state);
        if (image.isNull()) return;
        image.setDevicePixelRatio(ratio);
        const QSizeF shown = QSizeF(image.size()) / ratio;
        const QPointF corner(rect.x() + (rect.width() - shown.width()) / 2, rect.y() + (rect.height() - shown.height()) / 2);
        painter->drawPixmap(corner, image);
    }

private:
    IconDrawing m_draw;
    QList<QSize> m_sizes;
    std::map<std::tuple<int, int, int>, QPixmap> m_made;
};

} // namespace

QIcon drawnIcon(IconDrawing draw, QList<QSize> sizes)
{
    sizes.removeIf([](const QSize& size) { return size.isEmpty(); });
    if (!draw || sizes.isEmpty()) return {};
    return QIcon(new DrawnIconEngine(std::move(draw), std::move(sizes)));
}

} // namespace fw
