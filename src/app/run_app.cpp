#include "app/run_app.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdlib>
#include <memory>

#include "app/controller.h"
#include "pdf/channel.h"
#include "pdf/pdf_client.h"

Q_IMPORT_QML_PLUGIN(PagixPlugin)

namespace pagix::app {

std::optional<std::string> run_app(int& argc, char** argv, const std::optional<std::string>& path) {
  if (std::getenv("PAGIX_SOFTWARE_RENDERING") != nullptr) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // Drawing in software needs no OpenGL driver in the process at all.
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION")) qputenv("QT_XCB_GL_INTEGRATION", "none");
  }
  QGuiApplication application(argc, argv);
  QQuickStyle::setStyle(QStringLiteral("Basic"));

  auto engine = std::make_unique<QQmlApplicationEngine>();
  engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
  QStringList errors;
  QObject::connect(engine.get(), &QQmlApplicationEngine::warnings, engine.get(),
                   [&errors](const QList<QQmlError>& warnings) {
                     for (const QQmlError& warning : warnings) errors << warning.toString();
                   });
  engine->loadData("import Pagix\nMainWindow { visible: false }");
  QQuickWindow* window =
      engine->rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine->rootObjects().first());
  if (!window) {
    const QString text = errors.isEmpty() ? QStringLiteral("the main window could not be created") : errors.join('\n');
    return text.toStdString();
  }

  auto [event_sender, event_receiver] = pdf::make_event_channel();
  pdf::PdfClient client = pdf::start_pdf_worker(std::move(event_sender));
  auto controller = std::make_unique<Controller>(*engine, *window, std::make_unique<PdfClientPort>(std::move(client)),
                                                 std::move(event_receiver));
  if (path) controller->open_path(*path);

  window->show();
  QGuiApplication::exec();
  window->hide();

  // The poll and its event receiver go first, then App with the worker handle (which tells
  // the worker to end), then the window. Nothing waits for the worker thread.
  controller->stop_polling();
  controller.reset();
  engine.reset();
  return std::nullopt;
}

}  // namespace pagix::app
