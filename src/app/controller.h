#pragma once
// The Qt side of the controller: writes the window's properties, owns its two list models,
// turns the window's 23 signals into App commands and runs the 24 ms poll of the worker.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/app.h"
#include "app/qt_models.h"
#include "pdf/channel.h"

class QFileDialog;
class QQmlEngine;
class QQuickWindow;

namespace pagix::app {

// The window properties of the contract that the controller touches (names in controller.cpp).
enum class WindowProperty {
  AppVersion, Pages, Thumbnails, Busy, StatusText, ErrorText, DocumentTitle, PageCount, HasDocument,
  PasswordDialogVisible, SearchQuery, SearchStatus, CurrentPage, SpreadFirstPage, HasPreviousPage,
  HasNextPage, PagesPerView, PageLayoutWidth, PageLayoutHeight, ZoomPercent, DarkMode,
  FileDialogVisible,
  Count
};

class Controller final : public QObject, private WindowPort {
  Q_OBJECT
 public:
  // Made before the window, so that a document can be sent to the worker while the window is
  // still being loaded; what App writes until then is held for the window.
  Controller(QQmlEngine& engine, std::unique_ptr<WorkerPort> worker, pdf::EventReceiver events,
             QObject* parent = nullptr);
  ~Controller() override;

  // `window` is the root MainWindow; the controller does nothing once it is gone. A window
  // that lacks a property of the contract ends the program with the property's name. The
  // window is given what was held for it, what the worker has answered so far is applied at
  // once (a window not yet shown is laid out for it), and the poll starts. Once only.
  void attach_window(QQuickWindow& window);

  // As if the path had been chosen in the file dialog.
  void open_path(const std::string& path);
  // Stops the poll and releases the event receiver: nothing the worker sends later is read.
  void stop_polling();

  App& app() { return *app_; }
  // The window as App writes it.
  WindowPort& window_port() { return *this; }

 private slots:
  void onOpenFile();
  void onNextPages();
  void onPreviousPages();
  void onZoomIn();
  void onZoomOut();
  void onFitPage();
  void onRotateClockwise();
  void onToggleTheme();
  void onDismissError();
  void onNextSearchHit();
  void onPreviousSearchHit();
  void onClearSelection();
  void onCopySelection();
  void onCancelPassword();
  void onSetPagesPerView(int count);
  void onGoToPage(int page);
  void onPageNumberEntered(int page);
  void onThumbnailClicked(int page);
  void onSubmitSearch(const QString& query);
  void onSubmitPassword(const QString& password);
  void onSelectionStart(int page, double x, double y);
  void onSelectionDrag(int page, double x, double y);
  void onViewportResized(double width, double height);
  void onPoll();
  void onFileDialogFinished(int result);

 private:
  class SystemClock;
  class SystemClipboard;
  class ReceiverSource;

  // WindowPort
  void set_busy(bool value) override;
  void set_status_text(const std::string& text) override;
  void set_error_text(const std::string& text) override;
  void set_document_title(const std::string& title) override;
  void set_page_count(int32_t count) override;
  void set_has_document(bool value) override;
  void set_password_dialog_visible(bool value) override;
  void set_search_query(const std::string& text) override;
  void set_search_status(const std::string& text) override;
  void set_current_page(int32_t page) override;
  void set_spread_first_page(int32_t page) override;
  void set_has_previous_page(bool value) override;
  void set_has_next_page(bool value) override;
  void set_pages_per_view(int32_t count) override;
  void set_page_layout_size(float width, float height) override;
  void set_zoom_percent(float percent) override;
  void toggle_dark_mode() override;
  double scale_factor() const override;
  std::optional<std::pair<float, float>> page_area_size() const override;
  PagesModel& pages() override { return pages_model_; }
  ThumbnailsModel& thumbnails() override { return thumbnails_model_; }

  void write(WindowProperty property, const QVariant& value);
  void connect_signal(const char* signal, const char* slot);

  QQmlEngine& engine_;
  QPointer<QQuickWindow> window_;
  bool attached_ = false;
  // The last value of each property written before the window was there.
  std::array<std::optional<QVariant>, static_cast<std::size_t>(WindowProperty::Count)> held_;
  QtPagesModel pages_model_;
  QtThumbnailsModel thumbnails_model_;
  std::unique_ptr<SystemClock> clock_;
  std::unique_ptr<SystemClipboard> clipboard_;
  std::unique_ptr<App> app_;
  std::unique_ptr<ReceiverSource> events_;
  std::unique_ptr<QTimer> poll_timer_;
  // Collects QML's garbage a while after page images have left the models (see
  // ImageRowModel::set_image_dropped): at most once per interval, never on every page.
  QTimer garbage_timer_;
  QPointer<QFileDialog> file_dialog_;
};

}  // namespace pagix::app
