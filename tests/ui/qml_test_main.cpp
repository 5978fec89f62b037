#include <QQmlEngine>
#include <QtQml/qqml.h>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

#include "accessibility_probe.h"

Q_IMPORT_QML_PLUGIN(PagixPlugin)

class Setup : public QObject {
  Q_OBJECT
 public slots:
  void applicationAvailable() { QQuickStyle::setStyle(QStringLiteral("Basic")); }
  void qmlEngineAvailable(QQmlEngine* engine) {
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    static AccessibilityProbe probe;
    qmlRegisterSingletonInstance("PagixTest", 1, 0, "AccessibilityProbe", &probe);
  }
};

QUICK_TEST_MAIN_WITH_SETUP(pagix_qml, Setup)

#include "qml_test_main.moc"
