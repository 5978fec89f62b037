/*
 * Answers a test's questions about items as an accessibility client would: each method looks up
 * the item's Qt accessible interface, then reads a property, a state flag or a sub-interface from
 * it, or acts through it. A null item, or one without an interface, gets an empty or failing
 * answer (false, -1, an empty string, map or list) and nothing is done. The methods elements and
 * nodes walk the interface tree depth first from a root, and strings flattens the rows elements
 * builds. Roles are only fully filled in after activate; nodes calls it itself, and the other
 * methods leave that to the caller.
 */
#include "accessibility_probe.h"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>

namespace {
QAccessibleInterface* interfaceOf(QQuickItem* item) {
  return item ? QAccessible::queryAccessibleInterface(item) : nullptr;
}

// Depth first, as a client walks the tree; a cycle or a runaway tree stops at 64 levels.
template <typename Visit>
void walk(QAccessibleInterface* node, int depth, const Visit& visit) {
  // An invalid node is skipped with its whole subtree; depth counts from 0, so the deepest nodes
  // visited are at depth 64.
  if (!node || !node->isValid() || depth > 64) return;
  visit(node, depth);
  const int count = node->childCount();
  // A null child is allowed here: the guard at the top of the next call drops it.
  for (int i = 0; i < count; ++i) walk(node->child(i), depth + 1, visit);
}
}  // namespace

void AccessibilityProbe::activate() { QAccessible::setActive(true); }

bool AccessibilityProbe::accessible(QQuickItem* item) const {
  if (!interfaceOf(item)) return false;
  // An item marked ignored has an interface but is left out of the tree clients see.
  for (QObject* child : item->children())
    if (child->inherits("QQuickAccessibleAttached")) return !child->property("ignored").toBool();
  // Only the first attached object found decides; an item with an interface and no attached object
  // counts as accessible.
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
  // Each bit field is turned into a bool, so QML reads true or false instead of a number.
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
  // An unknown action name, or an item without an action interface, does nothing and reports
  // nothing.
  if (auto* actions = iface ? iface->actionInterface() : nullptr) actions->doAction(action);
}

bool AccessibilityProbe::setValue(QQuickItem* item, const QString& text) const {
  auto* iface = interfaceOf(item);
  if (!iface) return false;
  // True means only that an interface was there to ask, not that the item took the text.
  iface->setText(QAccessible::Value, text);
  return true;
}

bool AccessibilityProbe::setSelection(QQuickItem* item, int anchor, int cursor) const {
  auto* iface = interfaceOf(item);
  auto* text = iface ? iface->textInterface() : nullptr;
  if (!text) return false;
  // Selection 0 is set with anchor as its start offset and cursor as its end, passed on unchanged
  // even when anchor is greater.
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

QVariantList AccessibilityProbe::elements(QObject* root) const {
  QObject* start = root;
  // The walk then starts at the window's interface, which is the top of the tree a client sees.
  if (auto* item = qobject_cast<QQuickItem*>(root); item && item->window() && item == item->window()->contentItem())
    start = item->window();
  QVariantList rows;
  walk(start ? QAccessible::queryAccessibleInterface(start) : nullptr, 0, [&](QAccessibleInterface* iface, int) {
    QVariantMap row;
    row["role"] = int(iface->role());
    row["name"] = iface->text(QAccessible::Name);
    row["value"] = iface->text(QAccessible::Value);
    row["description"] = iface->text(QAccessible::Description);
    row["help"] = iface->text(QAccessible::Help);
    if (QAccessibleTextInterface* text = iface->textInterface()) {
      row["textLength"] = text->characterCount();
      row["text"] = text->text(0, text->characterCount());
    } else {
      // Rows without a text interface still carry both keys, so every row has the same fields.
      row["textLength"] = -1;
      row["text"] = QString();
    }
    QAccessibleValueInterface* value = iface->valueInterface();
    row["currentValue"] = value ? value->currentValue().toString() : QString();
    const QAccessible::State state = iface->state();
    row["passwordEdit"] = bool(state.passwordEdit);
    row["focused"] = bool(state.focused);
    row["disabled"] = bool(state.disabled);
    row["objectName"] = iface->object() ? iface->object()->objectName() : QString();
    rows.append(row);
  });
  return rows;
}

QStringList AccessibilityProbe::strings(QObject* root) const {
  QStringList out;
  for (const QVariant& row : elements(root)) {
    const QVariantMap map = row.toMap();
    for (const char* key : {"name", "value", "description", "help", "text", "currentValue"})
      if (const QString s = map.value(key).toString(); !s.isEmpty()) out.append(s);
  }
  return out;
}

QVariantList AccessibilityProbe::nodes(QQuickWindow* window) const {
  QVariantList out;
  if (!window) return out;
  // Activating here means the roles listed are the ones a live client would get.
  activate();
  walk(QAccessible::queryAccessibleInterface(window), 0, [&](QAccessibleInterface* node, int depth) {
    const QAccessible::State state = node->state();
    out.append(QVariantMap{{"role", int(node->role())}, {"name", node->text(QAccessible::Name)}, {"depth", depth},
                           {"invisible", bool(state.invisible)}, {"disabled", bool(state.disabled)}});
  });
  return out;
}

// Given as plain ints so QML can compare them with role().
int AccessibilityProbe::staticTextRole() const { return QAccessible::StaticText; }
int AccessibilityProbe::buttonRole() const { return QAccessible::Button; }
