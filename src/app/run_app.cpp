#include "app/run_app.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <thread>

#include "app/controller.h"
#include "app/scene_graph.h"
#include "main_window/application_defaults.h"
#include "pdf/channel.h"
#include "pdf/pdf_client.h"
#include "pdf/timeline.h"

Q_IMPORT_QML_PLUGIN(PagixPlugin)

namespace pagix::app {
namespace {

// A document opened before the window is first on screen meets a window where the pointer's
// resting place cannot be read yet (the window reads it when a document opens, to reveal the
// toolbar under a pointer that does not move): each time the window is exposed it reads it
// again, which it does only while the pointer has not been reported since.
class ExposeReadsRestingPointer final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose) {
      // Queued: the window counts as exposed only once the event has been handled.
      QMetaObject::invokeMethod(watched, "readRestingPointer", Qt::QueuedConnection);
    }
    return false;
  }
};

}  // namespace

std::variant<std::unique_ptr<Viewer>, std::string> Viewer::create(const std::optional<std::string>& path) {
  // The style can be chosen only before the first window of the process; the font and
  // the translations must be in place before it too.
  static const bool style_set = [] {
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    applyApplicationDefaults();
    return true;
  }();
  (void)style_set;
  // The first text the window lays out would read the system's font list (fontconfig's
  // configuration and caches) on this thread; read beside the engine's set-up instead, it is
  // there by then. The font database guards itself with its own lock.
  std::thread font_list([] { (void)QFontDatabase::families(); });
  std::unique_ptr<Viewer> viewer(new Viewer);
  viewer->engine_ = std::make_unique<QQmlApplicationEngine>();
  viewer->engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));

  // The worker binds the engine and opens the document while the window is being loaded.
  auto [event_sender, event_receiver] = pdf::make_event_channel();
  pdf::PdfClient client = pdf::start_pdf_worker(std::move(event_sender));
  viewer->controller_ = std::make_unique<Controller>(
      *viewer->engine_, std::make_unique<PdfClientPort>(std::move(client)), std::move(event_receiver));
  if (path) viewer->controller_->open_path(*path);

  QStringList errors;
  QObject::connect(viewer->engine_.get(), &QQmlApplicationEngine::warnings, viewer->engine_.get(),
                   [&errors](const QList<QQmlError>& warnings) {
                     for (const QQmlError& warning : warnings) errors << warning.toString();
                   });
  // The window's hidden bars wait until the first layout has asked for its render (below).
  viewer->engine_->setInitialProperties({{QStringLiteral("partsHeldBack"), true}});
  // The window's own file, compiled ahead of time like the rest of the module; a window
  // starts hidden. (Inline QML would be parsed and compiled at every start.)
  viewer->engine_->load(QUrl(QStringLiteral("qrc:/qt/qml/Pagix/main_window/MainWindow.qml")));
  timeline::mark("qml loaded");
  font_list.join();
  const QList<QObject*> roots = viewer->engine_->rootObjects();
  viewer->window_ = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
  if (!viewer->window_) {
    return (errors.isEmpty() ? QStringLiteral("the main window could not be created") : errors.join('\n'))
        .toStdString();
  }
  viewer->window_->installEventFilter(new ExposeReadsRestingPointer(viewer->window_));
  viewer->controller_->attach_window(*viewer->window_);
  // Built now, before the window is shown, they take the time the render waits anyway.
  viewer->window_->setProperty("partsHeldBack", false);
  timeline::mark("parts built");
  return viewer;
}

Viewer::~Viewer() { shut_down(); }

void Viewer::shut_down() {
  if (window_) window_->hide();
  if (controller_) controller_->stop_polling();
  controller_.reset();
  engine_.reset();
  window_ = nullptr;
}

std::optional<std::string> run_app(int& argc, char** argv, const std::optional<std::string>& path) {
  const std::optional<SceneGraph> scene_graph = begin_scene_graph_choice();
  // A widget application, for the file-open dialog; no widget is made before it first opens.
  QApplication application(argc, argv);
  timeline::mark("application");
  finish_scene_graph_choice(scene_graph);
  auto created = Viewer::create(path);
  if (auto* error = std::get_if<std::string>(&created)) return *error;
  std::unique_ptr<Viewer> viewer = std::move(std::get<std::unique_ptr<Viewer>>(created));
  if (timeline::enabled()) {
    // Swapped on the render thread when there is one; the mark is safe from any thread.
    QObject::connect(&viewer->window(), &QQuickWindow::frameSwapped, &viewer->window(),
                     [] { timeline::mark("frame"); }, Qt::DirectConnection);
  }
  // The shapes the window's items give the pointer, made while the display server is idle:
  // made at the first hover instead, which comes right after the first frame, each waits
  // until the server has drawn that frame, and the render due then waits with it.
  QQuickWindow& window = viewer->window();
  window.create();
  for (const Qt::CursorShape shape : {Qt::IBeamCursor, Qt::PointingHandCursor}) window.setCursor(shape);
  window.unsetCursor();
  window.show();
  QGuiApplication::exec();
  viewer->shut_down();
  return std::nullopt;
}

}  // namespace pagix::app
