#include "DeskStyle.h"

#include <QApplication>
#include <QIcon>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>

namespace desk {
namespace {

// An icon that asks the base style for itself at its first real use (a
// size, a pixmap, a paint), so that what is shown is the base style's icon.
class DeferredIconEngine : public QIconEngine {
 public:
  DeferredIconEngine(QStyle* base, QStyle::StandardPixmap which, Qt::LayoutDirection direction)
      : base_(base), which_(which), direction_(direction) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    icon().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return icon().pixmap(size, 1.0, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    // size is in device pixels here; QIcon wants it in logical ones.
    return icon().pixmap(size / scale, scale, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return icon().actualSize(size, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return icon().availableSizes(mode, state);
  }
  bool isNull() override { return icon().isNull(); }
  QString key() const override { return QStringLiteral("desk.deferred"); }
  QIconEngine* clone() const override {
    auto* copy = new DeferredIconEngine(base_, which_, direction_);
    copy->icon_ = icon_;
    copy->loaded_ = loaded_;
    return copy;
  }
  void virtual_hook(int id, void* data) override {
    if (id == QIconEngine::ScaledPixmapHook) {
      auto* arg = static_cast<QIconEngine::ScaledPixmapArgument*>(data);
      arg->pixmap = scaledPixmap(arg->size, arg->mode, arg->state, arg->scale);
      return;
    }
    QIconEngine::virtual_hook(id, data);
  }

 private:
  const QIcon& icon() {
    if (!loaded_) {
      loaded_ = true;
      if (base_) {
        QStyleOption option;
        option.direction = direction_;
        icon_ = base_->standardIcon(which_, &option, nullptr);
      }
    }
    return icon_;
  }

  QPointer<QStyle> base_;
  QStyle::StandardPixmap which_;
  Qt::LayoutDirection direction_;
  QIcon icon_;
  bool loaded_ = false;
};

class DeskStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override {
    if (icon != SP_ToolBarHorizontalExtensionButton && icon != SP_ToolBarVerticalExtensionButton)
      return QProxyStyle::standardIcon(icon, option, widget);
    // The base style points the arrows by the option's direction, or else by
    // the application's at the time of asking; the deferred icon keeps that.
    const Qt::LayoutDirection direction = option ? option->direction : QGuiApplication::layoutDirection();
    return QIcon(new DeferredIconEngine(baseStyle(), icon, direction));
  }
};

}  // namespace

QStyle* makeDeskStyle(QStyle* base) { return new DeskStyle(base); }

void installDeskStyle() {
  if (dynamic_cast<const DeskStyle*>(QApplication::style())) return;
  // The proxy takes a new instance of the current style as its base; the
  // application owns the proxy.
  QApplication::setStyle(new DeskStyle(QApplication::style()->name()));
}

}  // namespace desk
