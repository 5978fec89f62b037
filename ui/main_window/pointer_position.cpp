/*
 * Maps the global cursor position into an item's coordinates, returning undefined when its window
 * is unexposed or another top-level window lies under the cursor.
 */
#include "pointer_position.h"

#include <QCursor>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>

QVariant PointerPosition::over(QQuickItem* item) const {
  QQuickWindow* window = item ? item->window() : nullptr;
  if (!window || !window->isExposed()) return {};
  const QPoint global = QCursor::pos(window->screen());
  if (QGuiApplication::topLevelAt(global) != window) return {};
  return item->mapFromGlobal(QPointF(global));
}
