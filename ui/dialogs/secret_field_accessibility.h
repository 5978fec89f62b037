#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Stands between a password field and accessibility clients. Qt Quick reports a text
// input's typed text as its accessible value and through its text interface, masked or
// not; for the field named here, clients get an editable, password-flagged text input
// with the given name and description, an empty value and no text interface, so
// neither the text nor its length reaches them (nor the text-change events, which
// accessibility bridges only forward for elements that offer a text interface).
class SecretFieldAccessibility : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QQuickItem* field READ field WRITE setField NOTIFY fieldChanged)
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
  Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY descriptionChanged)

 public:
  explicit SecretFieldAccessibility(QObject* parent = nullptr);
  ~SecretFieldAccessibility() override;

  QQuickItem* field() const { return field_; }
  void setField(QQuickItem* field);
  QString name() const { return name_; }
  void setName(const QString& name);
  QString description() const { return description_; }
  void setDescription(const QString& description);

  // Whether `object` is a field that a guard has covered (for as long as it lives).
  static bool isGuarded(QObject* object);

 signals:
  void fieldChanged();
  void nameChanged();
  void descriptionChanged();

 private:
  void publish();

  QPointer<QQuickItem> field_;
  QString name_;
  QString description_;
};
