#include "rgba_image.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRenderNode>
#include <QSGRendererInterface>
#include <QSGTexture>
#include <memory>

namespace {

// Holds the texture for the image node below it. The node is destroyed by the scene
// graph on its own thread, which is also where the texture has to go.
class TextureHolderNode : public QSGNode {
 public:
  explicit TextureHolderNode(QSGImageNode* image) : image_(image) { appendChildNode(image); }

  QSGImageNode* image() const { return image_; }

  void setTexture(std::unique_ptr<QSGTexture> texture) {
    image_->setTexture(texture.get());
    texture_ = std::move(texture);
  }

 private:
  QSGImageNode* image_;  // owned by this node as its child
  std::unique_ptr<QSGTexture> texture_;
};

// The software scene graph would keep a converted full-size copy of every image as its
// texture. This node paints the shared buffer itself instead, through the window's painter.
class PainterImageNode : public QSGRenderNode {
 public:
  explicit PainterImageNode(QQuickWindow* window) : window_(window) {}

  void set(const QImage& image, const QRectF& rect) {
    image_ = image;
    rect_ = rect;
    markDirty(QSGNode::DirtyMaterial);
  }

  void render(const RenderState* state) override {
    auto* painter = static_cast<QPainter*>(
        window_->rendererInterface()->getResource(window_, QSGRendererInterface::PainterResource));
    if (painter == nullptr || image_.isNull()) return;
    // The region is what this frame may paint of the node: its bounds within the clipping
    // items above it and the frame's changed area. Empty means nothing, not no limit: a picture
    // wholly outside a clipping item (a card below the visible part of the thumbnail list) would
    // otherwise be painted over whatever lies there. The clip has to be set before the
    // transform, in the window's coordinates.
    const QRegion* clip = state->clipRegion();
    if (clip != nullptr) {
      if (clip->isEmpty()) return;
      painter->setClipRegion(*clip, Qt::ReplaceClip);
    }
    painter->setTransform(matrix()->toTransform());
    painter->setOpacity(inheritedOpacity());
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->drawImage(rect_, image_, QRectF(image_.rect()));
  }

  StateFlags changedStates() const override { return {}; }
  RenderingFlags flags() const override { return BoundedRectRendering; }
  QRectF rect() const override { return rect_; }

 private:
  QQuickWindow* window_;
  QImage image_;
  QRectF rect_;
};

bool painted_in_software(const QQuickWindow* window) {
  return window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
}

}  // namespace

RgbaImage::RgbaImage(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

void RgbaImage::setImage(const QImage& image) {
  // Shallow copies of one buffer compare equal cheaply by their cache key; a model row that
  // is rewritten with the same image must not cost a new upload.
  if (image.cacheKey() == image_.cacheKey()) return;
  image_ = image;
  textureStale_ = true;
  // The image's pixel size is the item's natural size, for fitting it into a box.
  setImplicitSize(image_.width(), image_.height());
  emit imageChanged();
  update();
}

QSGNode* RgbaImage::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  if (painted_in_software(window())) {
    auto* node = static_cast<PainterImageNode*>(old);
    if (image_.isNull() || width() <= 0 || height() <= 0) {
      delete node;
      return nullptr;
    }
    if (!node) node = new PainterImageNode(window());
    node->set(image_, QRectF(0, 0, width(), height()));
    return node;
  }
  auto* holder = static_cast<TextureHolderNode*>(old);
  if (image_.isNull() || width() <= 0 || height() <= 0) {
    delete holder;
    textureStale_ = true;
    return nullptr;
  }
  if (!holder) {
    QSGImageNode* node = window()->createImageNode();
    node->setOwnsTexture(false);
    node->setFiltering(QSGTexture::Linear);
    holder = new TextureHolderNode(node);
    textureStale_ = true;
  }
  if (textureStale_) {
    holder->setTexture(std::unique_ptr<QSGTexture>(window()->createTextureFromImage(image_)));
    holder->image()->setSourceRect(QRectF(QPointF(0, 0), image_.size()));
    textureStale_ = false;
  }
  holder->image()->setRect(QRectF(0, 0, width(), height()));
  return holder;
}
