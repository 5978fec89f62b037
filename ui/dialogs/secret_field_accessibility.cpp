#include "secret_field_accessibility.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QHash>
#include <QQuickWindow>

namespace {

struct Answers {
  QString name;
  QString description;
};

// Every field that was ever guarded, until it is destroyed: a guard that goes first
// leaves its field guarded, so no later query can reach Qt Quick's own answers.
QHash<QObject*, Answers>& guards() {
  static QHash<QObject*, Answers> table;
  return table;
}

class SecretFieldInterface : public QAccessibleObject, public QAccessibleActionInterface {
 public:
  explicit SecretFieldInterface(QQuickItem* item) : QAccessibleObject(item) {}

  QQuickItem* item() const { return static_cast<QQuickItem*>(object()); }

  QWindow* window() const override { return item()->window(); }

  // The nearest accessible ancestor, as Qt Quick's own elements answer it.
  QAccessibleInterface* parent() const override {
    QQuickWindow* win = item()->window();
    QQuickItem* top = win ? win->contentItem() : nullptr;
    for (QQuickItem* p = item()->parentItem(); p; p = p->parentItem()) {
      if (p == top) return QAccessible::queryAccessibleInterface(win);
      if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(p)) return iface;
    }
    return nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }

  QString text(QAccessible::Text kind) const override {
    const Answers answers = guards().value(object());
    switch (kind) {
      case QAccessible::Name: return answers.name;
      case QAccessible::Description: return answers.description;
      default: return {};  // the value above all: never the typed text
    }
  }
  void setText(QAccessible::Text, const QString&) override {}

  QRect rect() const override {
    QQuickItem* it = item();
    QQuickWindow* win = it->window();
    if (!win) return {};
    const QRectF scene = it->mapRectToScene(QRectF(0, 0, it->width(), it->height()));
    return QRect(win->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
  }

  QAccessible::Role role() const override { return QAccessible::EditableText; }

  QAccessible::State state() const override {
    QAccessible::State s;
    QQuickItem* it = item();
    s.editable = true;
    s.passwordEdit = true;
    s.focusable = true;
    s.focused = it->hasActiveFocus();
    s.disabled = !it->isEnabled();
    s.invisible = !it->isVisible();
    return s;
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
  }

  QStringList actionNames() const override { return {QAccessibleActionInterface::setFocusAction()}; }
  void doAction(const QString& action) override {
    if (action == QAccessibleActionInterface::setFocusAction() && item()->isEnabled())
      item()->forceActiveFocus(Qt::OtherFocusReason);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* secretFieldFactory(const QString&, QObject* object) {
  if (!SecretFieldAccessibility::isGuarded(object)) return nullptr;
  return new SecretFieldInterface(static_cast<QQuickItem*>(object));
}

// Factories are asked newest first; putting this one last in the list keeps it ahead
// of Qt Quick's, whenever that one was installed.
void installFactoryFirst() {
  QAccessible::removeFactory(secretFieldFactory);
  QAccessible::installFactory(secretFieldFactory);
}

}  // namespace

SecretFieldAccessibility::SecretFieldAccessibility(QObject* parent) : QObject(parent) {}

SecretFieldAccessibility::~SecretFieldAccessibility() = default;

bool SecretFieldAccessibility::isGuarded(QObject* object) { return object && guards().contains(object); }

void SecretFieldAccessibility::publish() {
  if (field_) guards()[field_.data()] = Answers{name_, description_};
}

void SecretFieldAccessibility::setField(QQuickItem* field) {
  if (field == field_) return;
  field_ = field;
  if (field) {
    installFactoryFirst();
    const bool known = guards().contains(field);
    publish();
    if (!known) {
      QObject::connect(field, &QObject::destroyed, [](QObject* gone) { guards().remove(gone); });
      // An interface that Qt Quick built for the field before it was guarded would
      // keep answering with the text; drop it so that the next query builds ours.
      QAccessibleInterface* cached = QAccessible::queryAccessibleInterface(field);
      if (cached && !dynamic_cast<SecretFieldInterface*>(cached))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cached));
    }
  }
  emit fieldChanged();
}

void SecretFieldAccessibility::setName(const QString& name) {
  if (name == name_) return;
  name_ = name;
  publish();
  emit nameChanged();
}

void SecretFieldAccessibility::setDescription(const QString& description) {
  if (description == description_) return;
  description_ = description;
  publish();
  emit descriptionChanged();
}
