#include <QQmlEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

#include "accessibility_probe.h"
#include "main_window/accessibility.h"

Q_IMPORT_QML_PLUGIN(PagixPlugin)

class Setup : public QObject {
  Q_OBJECT
 public slots:
  void applicationAvailable() {
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // As the program does: before any QML engine exists.
    pagix::installAccessibilityFactory();
    AccessibilityProbe::activate();
  }
  void qmlEngineAvailable(QQmlEngine* engine) {
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    qmlRegisterSingletonInstance("PagixTest", 1, 0, "AccessibilityProbe", &probe_);
  }

 private:
  AccessibilityProbe probe_;
};

QUICK_TEST_MAIN_WITH_SETUP(pagix_qml, Setup)

#include "qml_test_main.moc"
