#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>

// The application clipboard, both its ordinary and (where the platform has one) its
// selection buffer, for checks of what a control put there.
class ClipboardProbe : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  Q_INVOKABLE void setText(const QString& text);
  Q_INVOKABLE QString text() const;
  Q_INVOKABLE QString selectionText() const;
};

// Stands in for the desktop's browser: every http and https address the program asks
// the platform to open lands here instead.
class UrlRecorder : public QObject {
  Q_OBJECT
  Q_PROPERTY(QStringList urls READ urls NOTIFY urlsChanged)
 public:
  explicit UrlRecorder(QObject* parent = nullptr);
  QStringList urls() const { return urls_; }
  Q_INVOKABLE void clear();

 public slots:
  void open(const QUrl& url);

 signals:
  void urlsChanged();

 private:
  QStringList urls_;
};
