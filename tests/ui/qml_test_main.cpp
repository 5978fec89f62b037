#include <QDesktopServices>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

#include "test_services.h"

Q_IMPORT_QML_PLUGIN(PagixPlugin)

class Setup : public QObject {
  Q_OBJECT
 public slots:
  void applicationAvailable() {
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // Installed before any test runs, so no test can start a browser.
    urls_ = new UrlRecorder(this);
    AccessibleTree::activate();
  }
  void cleanupTestCase() {
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
  }
  void qmlEngineAvailable(QQmlEngine* engine) {
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    qmlRegisterSingletonInstance("PagixTest", 1, 0, "AccessibleTree", &probe_);
    qmlRegisterSingletonInstance("PagixTest", 1, 0, "UrlRecorder", urls_);
    qmlRegisterSingletonInstance("PagixTest", 1, 0, "ClipboardProbe", &clipboard_);
  }

 private:
  AccessibleTree probe_;
  ClipboardProbe clipboard_;
  UrlRecorder* urls_ = nullptr;
};

QUICK_TEST_MAIN_WITH_SETUP(pagix_qml, Setup)

#include "qml_test_main.moc"
