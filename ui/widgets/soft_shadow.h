#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// A blurred drop shadow of a rounded rectangle, drawn the way a CSS box shadow is: the
// shape's coverage convolved with a Gaussian whose standard deviation is half the blur
// radius. The shape is the item's rectangle shrunk by `margin` on every side, so the blur
// has room to fade out inside the item. The image is made once per size and parameters
// and is a plain texture, so it looks the same in the GPU and the software scene graph.
class SoftShadow : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
  Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)
  Q_PROPERTY(qreal blurRadius READ blurRadius WRITE setBlurRadius NOTIFY blurRadiusChanged)
  // Room left around the shape: three standard deviations, where the blur has faded
  // below a thousandth of its peak.
  Q_PROPERTY(qreal margin READ margin NOTIFY blurRadiusChanged)

 public:
  explicit SoftShadow(QQuickItem* parent = nullptr);

  QColor color() const { return color_; }
  void setColor(const QColor& color);
  qreal cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(qreal radius);
  qreal blurRadius() const { return blurRadius_; }
  void setBlurRadius(qreal radius);
  qreal margin() const;

  void paint(QPainter* painter) override;

  // The shadow image in device pixels (premultiplied ARGB): exposed for tests.
  static QImage makeShadow(QSize pixels, qreal margin, qreal cornerRadius, qreal sigma, QColor color);

 signals:
  void colorChanged();
  void cornerRadiusChanged();
  void blurRadiusChanged();

 private:
  template <typename T>
  void assign(T& field, const T& value, void (SoftShadow::*changed)());
  QColor color_{Qt::black};
  qreal cornerRadius_ = 0;
  qreal blurRadius_ = 0;
  QImage cached_;
  QSize cachedPixels_;
  qreal cachedScale_ = 0;
  bool stale_ = true;
};
