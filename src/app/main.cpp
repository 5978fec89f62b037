// Minimal start-up: shows the main window. The controller replaces this.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

#include "main_window/accessibility.h"

Q_IMPORT_QML_PLUGIN(PagixPlugin)

int main(int argc, char* argv[]) {
  QGuiApplication app(argc, argv);
  QQuickStyle::setStyle(QStringLiteral("Basic"));
  pagix::installAccessibilityFactory();
  QQmlApplicationEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
  engine.loadData("import Pagix\nMainWindow { visible: true }");
  if (engine.rootObjects().isEmpty()) return 1;
  return app.exec();
}
