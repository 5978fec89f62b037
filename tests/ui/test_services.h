#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

// Reads what an accessibility client would read: every accessible element under an
// item or a window, through Qt's accessibility interface rather than the QML side.
class AccessibleTree : public QObject {
  Q_OBJECT
 public:
  explicit AccessibleTree(QObject* parent = nullptr);
  // Acts as an accessibility client from now on.
  static void activate();

  // One row per accessible element under `root` (the root included): role (int),
  // name, value, description, help, the text interface's whole text and its length
  // (-1 without one), the value interface's current value, the passwordEdit, focused
  // and disabled states and the object's objectName.
  Q_INVOKABLE QVariantList elements(QObject* root) const;
  // Every string of those rows, for "does anything expose X" checks.
  Q_INVOKABLE QStringList strings(QObject* root) const;
};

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
