#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class QQuickItem;
class QQuickWindow;

// What an accessibility client reads of an item and what it can ask of it, through Qt's
// accessibility interfaces (the ones the AT-SPI bridge uses). For Qt Quick tests, as the
// singleton AccessibilityProbe of the module PagixTest.
class AccessibilityProbe : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  // Acts as an accessibility client from now on: Qt Quick fills in some of its answers
  // (the roles of controls) only once a client is active.
  static void activate();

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

  // One row per accessible element under `root` (the root included; a window's content
  // item stands for the window), depth first: role (int), name, value, description, help,
  // the text interface's whole text and its length (-1 without one), the value
  // interface's current value, the passwordEdit, focused and disabled states and the
  // object's objectName.
  Q_INVOKABLE QVariantList elements(QObject* root) const;
  // Every string of those rows, for "does anything expose X" checks.
  Q_INVOKABLE QStringList strings(QObject* root) const;
  // Every node under the window, depth first: role, name, depth, invisible, disabled.
  Q_INVOKABLE QVariantList nodes(QQuickWindow* window) const;
  // Role numbers for the tests to compare with.
  Q_INVOKABLE int staticTextRole() const;
  Q_INVOKABLE int buttonRole() const;
};
