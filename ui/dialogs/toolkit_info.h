#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// What the about box's credit panel says about the toolkit: the Qt version the program
// runs on (not the one it was built with).
class ToolkitInfo : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QString version READ version CONSTANT)

 public:
  using QObject::QObject;
  QString version() const;
};
