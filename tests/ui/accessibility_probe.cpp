#include "accessibility_probe.h"

#include <QAccessible>
#include <QQuickItem>

namespace {
QAccessibleInterface* interfaceOf(QQuickItem* item) {
  return item ? QAccessible::queryAccessibleInterface(item) : nullptr;
}
}  // namespace

bool AccessibilityProbe::accessible(QQuickItem* item) const {
  if (!interfaceOf(item)) return false;
  // An item marked ignored has an interface but is left out of the tree clients see.
  for (QObject* child : item->children())
    if (child->inherits("QQuickAccessibleAttached")) return !child->property("ignored").toBool();
  return true;
}

int AccessibilityProbe::role(QQuickItem* item) const {
  auto* iface = interfaceOf(item);
  return iface ? int(iface->role()) : -1;
}

QString AccessibilityProbe::name(QQuickItem* item) const {
  auto* iface = interfaceOf(item);
  return iface ? iface->text(QAccessible::Name) : QString();
}

QString AccessibilityProbe::value(QQuickItem* item) const {
  auto* iface = interfaceOf(item);
  return iface ? iface->text(QAccessible::Value) : QString();
}

QVariantMap AccessibilityProbe::state(QQuickItem* item) const {
  auto* iface = interfaceOf(item);
  if (!iface) return {};
  const QAccessible::State s = iface->state();
  return {{"disabled", bool(s.disabled)},   {"focusable", bool(s.focusable)}, {"focused", bool(s.focused)},
          {"invisible", bool(s.invisible)}, {"readOnly", bool(s.readOnly)},   {"checkable", bool(s.checkable)},
          {"checked", bool(s.checked)}};
}

QStringList AccessibilityProbe::actions(QQuickItem* item) const {
  auto* iface = interfaceOf(item);
  auto* actions = iface ? iface->actionInterface() : nullptr;
  return actions ? actions->actionNames() : QStringList();
}

void AccessibilityProbe::doAction(QQuickItem* item, const QString& action) const {
  auto* iface = interfaceOf(item);
  if (auto* actions = iface ? iface->actionInterface() : nullptr) actions->doAction(action);
}

bool AccessibilityProbe::setValue(QQuickItem* item, const QString& text) const {
  auto* iface = interfaceOf(item);
  if (!iface) return false;
  iface->setText(QAccessible::Value, text);
  return true;
}

bool AccessibilityProbe::setSelection(QQuickItem* item, int anchor, int cursor) const {
  auto* iface = interfaceOf(item);
  auto* text = iface ? iface->textInterface() : nullptr;
  if (!text) return false;
  text->setSelection(0, anchor, cursor);
  return true;
}

bool AccessibilityProbe::replaceText(QQuickItem* item, int start, int end, const QString& text) const {
  auto* iface = interfaceOf(item);
  auto* editable = iface ? iface->editableTextInterface() : nullptr;
  if (!editable) return false;
  editable->replaceText(start, end, text);
  return true;
}
