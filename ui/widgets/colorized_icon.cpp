#include "colorized_icon.h"

#include <QFileInfo>
#include <QPainter>

ColorizedIcon::ColorizedIcon(QQuickItem* parent) : QQuickPaintedItem(parent) {
  renderer_.setAspectRatioMode(Qt::KeepAspectRatio);
}

void ColorizedIcon::setSource(const QUrl& source) {
  if (source == source_) return;
  source_ = source;
  // Read at the first paint: a window's icons are all set while it is created, before
  // anything of it is drawn.
  loaded_ = false;
  emit sourceChanged();
  update();
}

void ColorizedIcon::setColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  emit colorChanged();
  update();
}

void ColorizedIcon::paint(QPainter* painter) {
  if (!loaded_) {
    loaded_ = true;
    const QString name = IconDocuments::localName(source_);
    valid_ = !name.isEmpty() && QFileInfo(name).isFile() && renderer_.load(name);
    renderer_.setAspectRatioMode(Qt::KeepAspectRatio);
  }
  if (!valid_) return;
  const QRectF box(0, 0, width(), height());
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  renderer_.render(painter, box);
  // The item's texture starts transparent, so SourceIn recolours exactly the icon's
  // coverage and leaves its alpha as drawn.
  painter->setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter->fillRect(box, color_);
}

QString IconDocuments::localName(const QUrl& source) {
  if (source.isEmpty()) return {};
  if (source.scheme() == QLatin1String("qrc")) return QLatin1Char(':') + source.path();
  if (source.isLocalFile()) return source.toLocalFile();
  if (source.scheme().isEmpty()) return source.path();
  return {};
}

qreal IconDocuments::naturalWidth(const QUrl& source) const {
  const QString name = localName(source);
  // Every button asks, and again for each icon it shows: the resources never change, so
  // each of their documents is read once rather than at every ask.
  const bool resource = name.startsWith(QLatin1Char(':'));
  if (resource) {
    const auto known = resourceWidths_.constFind(name);
    if (known != resourceWidths_.constEnd()) return *known;
  }
  qreal width = 0;
  if (!name.isEmpty() && QFileInfo(name).isFile()) {
    QSvgRenderer renderer;
    if (renderer.load(name)) width = renderer.defaultSize().width();
  }
  if (resource) resourceWidths_.insert(name, width);
  return width;
}
