/*
 * Test doubles for the UI tests. ClipboardProbe writes text to the ordinary clipboard and to the
 * selection buffer, and reads both back. A UrlRecorder, once constructed, receives the http and
 * https addresses that QDesktopServices is asked to open, appends each one to its list and signals
 * every change.
 */
#include "test_services.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>

void ClipboardProbe::setText(const QString& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText(text);
  if (clipboard->supportsSelection()) clipboard->setText(text, QClipboard::Selection);
}

QString ClipboardProbe::text() const { return QGuiApplication::clipboard()->text(); }

QString ClipboardProbe::selectionText() const {
  QClipboard* clipboard = QGuiApplication::clipboard();
  // Where the platform has no selection buffer, this returns an empty string instead of the
  // ordinary clipboard's text.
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
