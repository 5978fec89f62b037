#pragma once

#include <QColor>
#include <QHash>
#include <QObject>
#include <QQuickPaintedItem>
#include <QSvgRenderer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// Draws an SVG icon scaled to fit the item (aspect ratio kept, centred) and paints every
// drawn pixel in `color`, keeping that pixel's alpha. The painter works at the window's
// device pixel ratio, so the outline stays sharp on scaled screens.
class ColorizedIcon : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

 public:
  explicit ColorizedIcon(QQuickItem* parent = nullptr);

  QUrl source() const { return source_; }
  void setSource(const QUrl& source);
  QColor color() const { return color_; }
  void setColor(const QColor& color);

  void paint(QPainter* painter) override;

 signals:
  void sourceChanged();
  void colorChanged();

 private:
  QUrl source_;
  QColor color_{Qt::black};
  QSvgRenderer renderer_;
  bool loaded_ = false;
  bool valid_ = false;
};

// Lets QML ask how wide an icon document is before deciding to show it: an empty
// source or a document that does not decode has width 0.
class IconDocuments : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  Q_INVOKABLE qreal naturalWidth(const QUrl& source) const;

  // The file name QSvgRenderer can open for a QML url (qrc: and file: urls).
  static QString localName(const QUrl& source);

 private:
  mutable QHash<QString, qreal> resourceWidths_;
};
