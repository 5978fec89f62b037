#pragma once

#include <QAccessible>
#include <QObject>
#include <QQuickWindow>
#include <QVariantList>
#include <QVariantMap>

// Reads a window the way an accessibility client does: through QAccessible's interfaces,
// not through the items' attached properties, so a test sees what a screen reader sees.
class AccessibilityProbe : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  // Every node under the window, depth first: role (QAccessible::Role as int), name,
  // depth, and the invisible and disabled states.
  Q_INVOKABLE QVariantList nodes(QQuickWindow* window) const {
    QVariantList out;
    if (!window) return out;
    // A screen reader switches accessibility on; items then answer as they would to it.
    QAccessible::setActive(true);
    collect(QAccessible::queryAccessibleInterface(window), 0, out);
    return out;
  }

  // The role numbers the tests compare with.
  Q_INVOKABLE int staticTextRole() const { return QAccessible::StaticText; }
  Q_INVOKABLE int buttonRole() const { return QAccessible::Button; }

 private:
  static void collect(QAccessibleInterface* node, int depth, QVariantList& out) {
    if (!node || !node->isValid() || depth > 64) return;
    const QAccessible::State state = node->state();
    out.append(QVariantMap{
        {QStringLiteral("role"), int(node->role())},
        {QStringLiteral("name"), node->text(QAccessible::Name)},
        {QStringLiteral("depth"), depth},
        {QStringLiteral("invisible"), bool(state.invisible)},
        {QStringLiteral("disabled"), bool(state.disabled)},
    });
    const int count = node->childCount();
    for (int i = 0; i < count; ++i) collect(node->child(i), depth + 1, out);
  }
};
