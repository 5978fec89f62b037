#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(PagixPlugin)

// What QML cannot do for itself in a test: hand an item input-method text as an input
// method in the middle of composing a syllable would.
class InputMethodHelper : public QObject {
  Q_OBJECT
 public:
  Q_INVOKABLE void compose(QObject* target, const QString& preedit) {
    QInputMethodEvent event(preedit, {});
    QCoreApplication::sendEvent(target, &event);
  }
};

class Setup : public QObject {
  Q_OBJECT
 public slots:
  void applicationAvailable() { QQuickStyle::setStyle(QStringLiteral("Basic")); }
  void qmlEngineAvailable(QQmlEngine* engine) {
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine->rootContext()->setContextProperty(QStringLiteral("inputMethodHelper"), &helper_);
  }

 private:
  InputMethodHelper helper_;
};

QUICK_TEST_MAIN_WITH_SETUP(pagix_qml, Setup)

#include "qml_test_main.moc"
