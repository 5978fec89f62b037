#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantMap>

class QQuickItem;

// What an accessibility client reads of an item and what it can ask of it, through Qt's
// accessibility interfaces (the ones the AT-SPI bridge uses). For Qt Quick tests, as the
// singleton AccessibilityProbe of the module PagixTest.
class AccessibilityProbe : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  // True when the item is in the tree a client sees: it has an interface and is not ignored.
  Q_INVOKABLE bool accessible(QQuickItem* item) const;
  Q_INVOKABLE int role(QQuickItem* item) const;
  Q_INVOKABLE QString name(QQuickItem* item) const;
  Q_INVOKABLE QString value(QQuickItem* item) const;
  // The state flags that matter here: disabled, focusable, focused, invisible, readOnly,
  // checkable, checked.
  Q_INVOKABLE QVariantMap state(QQuickItem* item) const;
  Q_INVOKABLE QStringList actions(QQuickItem* item) const;
  // Runs an action by name ("Press" is the default action of a button).
  Q_INVOKABLE void doAction(QQuickItem* item, const QString& action) const;
  Q_INVOKABLE bool setValue(QQuickItem* item, const QString& text) const;
  Q_INVOKABLE bool setSelection(QQuickItem* item, int anchor, int cursor) const;
  Q_INVOKABLE bool replaceText(QQuickItem* item, int start, int end, const QString& text) const;
};
