#pragma once

#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// Shows a page or thumbnail image scaled to the item's size with linear filtering. The
// image usually wraps a pixel buffer that the caches share, so the item keeps a shallow
// QImage and makes a texture from it only when the image itself changes; resizing the
// item reuses the texture it has. In the software scene graph the item paints the shared
// buffer directly, so no second full-size copy exists. A null image draws nothing. The implicit
// size is the image's size in pixels (0 x 0 for a null image).
class RgbaImage : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)

 public:
  explicit RgbaImage(QQuickItem* parent = nullptr);

  QImage image() const { return image_; }
  void setImage(const QImage& image);

 signals:
  void imageChanged();

 protected:
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

 private:
  QImage image_;
  // Set when the image changed since the last texture was made.
  bool textureStale_ = true;
};
