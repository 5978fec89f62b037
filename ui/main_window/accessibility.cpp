#include "accessibility.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QLatin1String>
#include <QMetaObject>
#include <QQuickItem>
#include <QQuickWindow>

#include <utility>

namespace pagix {
namespace {

// The item whose interface Qt's own factories are being asked for right now; this factory
// stays out of that one query. Accessibility runs on the UI thread only.
const QObject* g_askingQtFor = nullptr;

// Shown means drawn: an item under a transparent or hidden ancestor is not on screen,
// though Qt's own interface reports it visible.
bool shownOnScreen(const QQuickItem* item) {
  const QQuickWindow* window = item->window();
  if (!window || !window->isVisible()) return false;
  for (const QQuickItem* it = item; it; it = it->parentItem())
    if (!it->isVisible() || it->opacity() <= 0.0) return false;
  return true;
}

// An offset into a text field's text, kept inside the text and never between the two
// halves of a surrogate pair (it moves forward past the pair).
int textBoundary(const QString& text, int offset) {
  if (offset <= 0) return 0;
  if (offset >= text.size()) return int(text.size());
  if (text.at(offset - 1).isHighSurrogate() && text.at(offset).isLowSurrogate()) return offset + 1;
  return offset;
}

// Qt's own interface for the item, wrapped: state, actions and the writes of text fields
// are answered here, everything else by Qt's.
class ItemInterface : public QAccessibleObject,
                      public QAccessibleActionInterface,
                      public QAccessibleTextInterface,
                      public QAccessibleEditableTextInterface {
 public:
  ItemInterface(QQuickItem* item, QAccessibleInterface* qtOwn)
      : QAccessibleObject(item), own_(qtOwn), ownId_(QAccessible::uniqueId(qtOwn)) {}

  // QAccessibleInterface
  bool isValid() const override { return QAccessibleObject::isValid() && own_->isValid(); }
  QWindow* window() const override { return own_->window(); }
  QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
      QAccessible::Relation match) const override {
    return own_->relations(match);
  }
  QAccessibleInterface* focusChild() const override { return own_->focusChild(); }
  QAccessibleInterface* childAt(int x, int y) const override { return own_->childAt(x, y); }
  QAccessibleInterface* parent() const override { return own_->parent(); }
  QAccessibleInterface* child(int index) const override { return own_->child(index); }
  int childCount() const override { return own_->childCount(); }
  int indexOfChild(const QAccessibleInterface* child) const override { return own_->indexOfChild(child); }
  QString text(QAccessible::Text t) const override { return own_->text(t); }
  void setText(QAccessible::Text t, const QString& text) override {
    if (t == QAccessible::Value && isTextField()) {
      replaceRange(0, fieldText().size(), text);
      return;
    }
    own_->setText(t, text);
  }
  QRect rect() const override { return own_->rect(); }
  QAccessible::Role role() const override { return own_->role(); }
  QColor foregroundColor() const override { return own_->foregroundColor(); }
  QColor backgroundColor() const override { return own_->backgroundColor(); }

  QAccessible::State state() const override {
    QAccessible::State state = own_->state();
    const QQuickItem* it = item();
    if (!it) return state;
    if (!it->isEnabled()) {
      state.disabled = true;
      state.focusable = false;
      state.focused = false;
    }
    if (!shownOnScreen(it)) state.invisible = true;
    // Qt calls texts, groups and scroll bars focusable too; beside buttons and text fields
    // (whose focus item lies inside them) only an item that takes focus on Tab is.
    const QAccessible::Role role = own_->role();
    if (role != QAccessible::Button && role != QAccessible::EditableText && !it->activeFocusOnTab())
      state.focusable = false;
    return state;
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    switch (type) {
      case QAccessible::ActionInterface:
        return own_->actionInterface() ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
      case QAccessible::TextInterface:
        return own_->textInterface() ? static_cast<QAccessibleTextInterface*>(this) : nullptr;
      case QAccessible::EditableTextInterface:
        if (isTextField()) return static_cast<QAccessibleEditableTextInterface*>(this);
        return own_->interface_cast(type);
      default:
        return own_->interface_cast(type);
    }
  }

  // QAccessibleActionInterface: a button offers its default action only, a text field
  // none (its value and selection are set through the text interfaces), and a disabled
  // item nothing at all.
  QStringList actionNames() const override {
    const QQuickItem* it = item();
    QAccessibleActionInterface* own = own_->actionInterface();
    if (!it || !own || !it->isEnabled()) return {};
    switch (own_->role()) {
      case QAccessible::Button:
        return {pressAction()};
      case QAccessible::EditableText:
        return {};
      default: {
        QStringList names;
        const bool focusable = state().focusable;
        for (const QString& name : own->actionNames())
          if (!names.contains(name) && (focusable || name != setFocusAction())) names.append(name);
        return names;
      }
    }
  }
  void doAction(const QString& name) override {
    const QQuickItem* it = item();
    QAccessibleActionInterface* own = own_->actionInterface();
    if (!it || !own) return;
    // A text field hands other requests (focus) to Qt's own handling, while it is enabled
    // and not hidden.
    const bool fieldRequest = isTextField() && it->isEnabled() && it->isVisible() && own->actionNames().contains(name);
    if (actionNames().contains(name) || fieldRequest) own->doAction(name);
  }
  QStringList keyBindingsForAction(const QString& name) const override {
    QAccessibleActionInterface* own = own_->actionInterface();
    return own ? own->keyBindingsForAction(name) : QStringList();
  }

  // QAccessibleTextInterface: reads are Qt's; a text field's selection and cursor are set
  // here (Qt 6.4 ignores those requests).
  void selection(int index, int* start, int* end) const override {
    if (auto* own = ownText()) own->selection(index, start, end);
  }
  int selectionCount() const override { return ownText() ? ownText()->selectionCount() : 0; }
  void addSelection(int start, int end) override { setSelection(0, start, end); }
  void removeSelection(int index) override {
    if (!isTextField()) {
      if (auto* own = ownText()) own->removeSelection(index);
      return;
    }
    if (index == 0) QMetaObject::invokeMethod(item(), "deselect");
  }
  void setSelection(int index, int anchor, int cursor) override {
    if (!isTextField()) {
      if (auto* own = ownText()) own->setSelection(index, anchor, cursor);
      return;
    }
    if (index != 0) return;
    const QString text = fieldText();
    QMetaObject::invokeMethod(item(), "select", Q_ARG(int, textBoundary(text, anchor)),
                              Q_ARG(int, textBoundary(text, cursor)));
  }
  int cursorPosition() const override { return ownText() ? ownText()->cursorPosition() : 0; }
  void setCursorPosition(int position) override {
    if (!isTextField()) {
      if (auto* own = ownText()) own->setCursorPosition(position);
      return;
    }
    item()->setProperty("cursorPosition", textBoundary(fieldText(), position));
  }
  QString text(int start, int end) const override { return ownText() ? ownText()->text(start, end) : QString(); }
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override {
    return ownText() ? ownText()->textBeforeOffset(offset, type, start, end) : QString();
  }
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override {
    return ownText() ? ownText()->textAfterOffset(offset, type, start, end) : QString();
  }
  QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override {
    return ownText() ? ownText()->textAtOffset(offset, type, start, end) : QString();
  }
  int characterCount() const override { return ownText() ? ownText()->characterCount() : 0; }
  QRect characterRect(int offset) const override { return ownText() ? ownText()->characterRect(offset) : QRect(); }
  int offsetAtPoint(const QPoint& point) const override { return ownText() ? ownText()->offsetAtPoint(point) : -1; }
  void scrollToSubstring(int start, int end) override {
    if (auto* own = ownText()) own->scrollToSubstring(start, end);
  }
  QString attributes(int offset, int* start, int* end) const override {
    return ownText() ? ownText()->attributes(offset, start, end) : QString();
  }

  // QAccessibleEditableTextInterface: every write edits the field as typing would, so the
  // field's edit handlers run.
  void deleteText(int start, int end) override { replaceRange(start, end, QString()); }
  void insertText(int offset, const QString& text) override { replaceRange(offset, offset, text); }
  void replaceText(int start, int end, const QString& text) override { replaceRange(start, end, text); }

 protected:
  // The cache deletes this when the item goes; Qt's interface goes with it.
  ~ItemInterface() override { QAccessible::deleteAccessibleInterface(ownId_); }

 private:
  QQuickItem* item() const { return static_cast<QQuickItem*>(object()); }
  QAccessibleTextInterface* ownText() const { return own_->textInterface(); }
  bool isTextField() const {
    const QQuickItem* it = item();
    return it && it->inherits("QQuickTextInput") && own_->role() == QAccessible::EditableText;
  }
  QString fieldText() const { return item()->property("text").toString(); }

  void replaceRange(qsizetype from, qsizetype to, const QString& text) {
    QQuickItem* it = item();
    if (!it || !isTextField() || !it->isEnabled() || it->property("readOnly").toBool()) return;
    const QString current = fieldText();
    int start = textBoundary(current, int(from));
    int end = textBoundary(current, int(to));
    if (start > end) std::swap(start, end);
    if (end > start) QMetaObject::invokeMethod(it, "remove", Q_ARG(int, start), Q_ARG(int, end));
    if (!text.isEmpty()) QMetaObject::invokeMethod(it, "insert", Q_ARG(int, start), Q_ARG(QString, text));
  }

  QAccessibleInterface* own_;
  QAccessible::Id ownId_;
};

QAccessibleInterface* itemFactory(const QString& className, QObject* object) {
  if (!object || object == g_askingQtFor) return nullptr;
  auto* item = qobject_cast<QQuickItem*>(object);
  // Answer on the first, most derived class name, before Qt's factory sees "QQuickItem".
  if (!item || className != QLatin1String(object->metaObject()->className())) return nullptr;
  const QObject* outer = std::exchange(g_askingQtFor, object);
  QAccessibleInterface* own = QAccessible::queryAccessibleInterface(object);
  g_askingQtFor = outer;
  if (!own) return nullptr;
  return new ItemInterface(item, own);
}

}  // namespace

void installAccessibilityFactory() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(&itemFactory);
}

}  // namespace pagix
