#include "test_services.h"

#include <QAccessible>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWindow>

namespace {

void collect(QAccessibleInterface* iface, QVariantList& rows, int depth) {
  if (!iface || !iface->isValid() || depth > 64) return;
  QVariantMap row;
  row["role"] = static_cast<int>(iface->role());
  row["name"] = iface->text(QAccessible::Name);
  row["value"] = iface->text(QAccessible::Value);
  row["description"] = iface->text(QAccessible::Description);
  row["help"] = iface->text(QAccessible::Help);
  if (QAccessibleTextInterface* text = iface->textInterface()) {
    row["textLength"] = text->characterCount();
    row["text"] = text->text(0, text->characterCount());
  } else {
    row["textLength"] = -1;
    row["text"] = QString();
  }
  if (QAccessibleValueInterface* value = iface->valueInterface())
    row["currentValue"] = value->currentValue().toString();
  else
    row["currentValue"] = QString();
  const QAccessible::State state = iface->state();
  row["passwordEdit"] = bool(state.passwordEdit);
  row["focused"] = bool(state.focused);
  row["disabled"] = bool(state.disabled);
  row["objectName"] = iface->object() ? iface->object()->objectName() : QString();
  rows.append(row);
  for (int i = 0; i < iface->childCount(); ++i) collect(iface->child(i), rows, depth + 1);
}

}  // namespace

QVariantList AccessibleTree::elements(QObject* root) const {
  QObject* start = root;
  if (auto* item = qobject_cast<QQuickItem*>(root); item && item->window() && item == item->window()->contentItem())
    start = item->window();
  QVariantList rows;
  collect(QAccessible::queryAccessibleInterface(start), rows, 0);
  return rows;
}

QStringList AccessibleTree::strings(QObject* root) const {
  QStringList out;
  for (const QVariant& row : elements(root)) {
    const QVariantMap map = row.toMap();
    for (const char* key : {"name", "value", "description", "help", "text", "currentValue"})
      if (const QString s = map.value(key).toString(); !s.isEmpty()) out.append(s);
  }
  return out;
}

AccessibleTree::AccessibleTree(QObject* parent) : QObject(parent) {}

void AccessibleTree::activate() {
  // Qt Quick fills in its accessibility state (names, roles of controls) only once a
  // client is active.
  QAccessible::setActive(true);
}

void ClipboardProbe::setText(const QString& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText(text);
  if (clipboard->supportsSelection()) clipboard->setText(text, QClipboard::Selection);
}

QString ClipboardProbe::text() const { return QGuiApplication::clipboard()->text(); }

QString ClipboardProbe::selectionText() const {
  QClipboard* clipboard = QGuiApplication::clipboard();
  return clipboard->supportsSelection() ? clipboard->text(QClipboard::Selection) : QString();
}

UrlRecorder::UrlRecorder(QObject* parent) : QObject(parent) {
  QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
  QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
}

void UrlRecorder::clear() {
  urls_.clear();
  emit urlsChanged();
}

void UrlRecorder::open(const QUrl& url) {
  urls_.append(url.toString());
  emit urlsChanged();
}
