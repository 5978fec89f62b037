#pragma once

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

// Where the pointer really is. A hover handler learns of the pointer only from its motion, so
// a pointer that rests where a closing dialog or a starting window put it is unknown to it.
class PointerPosition : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  // The pointer's position in `item`'s coordinates while it lies over `item`'s window and
  // no other window of the program covers it there; undefined otherwise.
  Q_INVOKABLE QVariant over(QQuickItem* item) const;
};
