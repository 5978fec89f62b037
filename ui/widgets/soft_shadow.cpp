/*
 * Renders a blurred rounded-rectangle shadow into a cached image in device pixels. Each setter
 * goes through assign, which marks the cache stale and schedules a repaint. paint rebuilds the
 * image with makeShadow only when it is stale or when the item's pixel size or device pixel ratio
 * has changed. makeShadow draws the shape's antialiased coverage, blurs it with a separable
 * Gaussian (rows, then columns) and tints it to premultiplied colour.
 */
#include "soft_shadow.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <algorithm>
#include <cmath>
#include <vector>

SoftShadow::SoftShadow(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(false);
}

// Every property shapes the picture: a change makes it again on the next paint.
template <typename T>
void SoftShadow::assign(T& field, const T& value, void (SoftShadow::*changed)()) {
  if (value == field) return;
  field = value;
  stale_ = true;
  emit (this->*changed)();
  update();
}

void SoftShadow::setColor(const QColor& color) { assign(color_, color, &SoftShadow::colorChanged); }
void SoftShadow::setCornerRadius(qreal radius) { assign(cornerRadius_, radius, &SoftShadow::cornerRadiusChanged); }
void SoftShadow::setBlurRadius(qreal radius) { assign(blurRadius_, radius, &SoftShadow::blurRadiusChanged); }

// Since sigma is half the blur radius, 1.5 times the blur radius is three sigma: a blur of 10
// gives a margin of 15. A negative blur gives 0.
qreal SoftShadow::margin() const { return std::ceil(1.5 * std::max<qreal>(0, blurRadius_)); }

namespace {

// A normalised Gaussian along each row of a w x h buffer.
void blurRows(const std::vector<float>& in, std::vector<float>& out, int w, int h, const std::vector<float>& kernel) {
  const int reach = static_cast<int>(kernel.size()) / 2;
  for (int y = 0; y < h; ++y) {
    const float* row = in.data() + static_cast<std::size_t>(y) * w;
    float* target = out.data() + static_cast<std::size_t>(y) * w;
    for (int x = 0; x < w; ++x) {
      float sum = 0;
      // Taps that would fall outside the row are skipped rather than renormalised, so the row
      // edges are treated as zero coverage.
      const int from = std::max(0, x - reach);
      const int to = std::min(w - 1, x + reach);
      for (int j = from; j <= to; ++j) sum += kernel[j - x + reach] * row[j];
      target[x] = sum;
    }
  }
}

}  // namespace

QImage SoftShadow::makeShadow(QSize pixels, qreal margin, qreal cornerRadius, qreal sigma, QColor color) {
  const int w = pixels.width();
  const int h = pixels.height();
  // A zero or negative size still returns a transparent 1x1 image, never a null one.
  QImage out(std::max(w, 1), std::max(h, 1), QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  const QRectF shape(margin, margin, w - 2 * margin, h - 2 * margin);
  // A margin that uses up the whole buffer leaves nothing to draw. For example, 20x20 pixels with
  // a margin of 10 gives a zero-width shape and a transparent result.
  if (w <= 0 || h <= 0 || shape.width() <= 0 || shape.height() <= 0) return out;

  // The shape's coverage, antialiased.
  QImage mask(w, h, QImage::Format_Alpha8);
  mask.fill(0);
  {
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // The radius is capped at half the shorter side. For example, a 100x40 shape with a corner
    // radius of 30 is drawn with 20, which makes a pill.
    const qreal r = std::min({cornerRadius, shape.width() / 2, shape.height() / 2});
    p.drawRoundedRect(shape, r, r);
  }
  std::vector<float> a(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const uchar* line = mask.constScanLine(y);
    for (int x = 0; x < w; ++x) a[static_cast<std::size_t>(y) * w + x] = line[x] / 255.0f;
  }

  if (sigma > 0) {
    // The kernel reaches three sigma each way: sigma 5 gives a reach of 15 and 31 taps.
    // Normalising the taps to sum to 1 keeps a fully covered interior at 1.
    const int reach = static_cast<int>(std::ceil(3 * sigma));
    std::vector<float> kernel(2 * reach + 1);
    float total = 0;
    for (int i = -reach; i <= reach; ++i) {
      kernel[i + reach] = static_cast<float>(std::exp(-(i * i) / (2 * sigma * sigma)));
      total += kernel[i + reach];
    }
    for (float& k : kernel) k /= total;
    std::vector<float> b(a.size());
    blurRows(a, b, w, h, kernel);
    // Then along each column, back into the coverage buffer.
    for (int x = 0; x < w; ++x) {
      for (int y = 0; y < h; ++y) {
        float sum = 0;
        const int from = std::max(0, y - reach);
        const int to = std::min(h - 1, y + reach);
        for (int j = from; j <= to; ++j) sum += kernel[j - y + reach] * b[static_cast<std::size_t>(j) * w + x];
        a[static_cast<std::size_t>(y) * w + x] = sum;
      }
    }
  }

  const float alpha = static_cast<float>(color.alphaF());
  const float red = static_cast<float>(color.redF());
  const float green = static_cast<float>(color.greenF());
  const float blue = static_cast<float>(color.blueF());
  for (int y = 0; y < h; ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < w; ++x) {
      // Multiplying the colour channels by the coverage premultiplies them. For example, black at
      // alpha 0.5 and full coverage gives qRgba(0, 0, 0, 128).
      const float cover = std::clamp(a[static_cast<std::size_t>(y) * w + x], 0.0f, 1.0f) * alpha;
      auto channel = [cover](float c) { return static_cast<int>(std::lround(c * cover * 255)); };
      line[x] = qRgba(channel(red), channel(green), channel(blue), static_cast<int>(std::lround(cover * 255)));
    }
  }
  return out;
}

void SoftShadow::paint(QPainter* painter) {
  const qreal scale = window() ? window()->effectiveDevicePixelRatio() : 1.0;
  const QSize pixels(static_cast<int>(std::ceil(width() * scale)), static_cast<int>(std::ceil(height() * scale)));
  if (pixels.isEmpty()) return;
  if (stale_ || pixels != cachedPixels_ || scale != cachedScale_) {
    // All lengths are converted to device pixels. For example, a blur radius of 8 on a 2x screen
    // gives sigma 8.
    cached_ = makeShadow(pixels, margin() * scale, cornerRadius_ * scale, blurRadius_ / 2 * scale, color_);
    cachedPixels_ = pixels;
    cachedScale_ = scale;
    stale_ = false;
  }
  // Rounding the pixel size up can make the drawn rectangle slightly larger than the item.
  painter->drawImage(QRectF(0, 0, pixels.width() / scale, pixels.height() / scale), cached_);
}
