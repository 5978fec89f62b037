#include "app/controller.h"

#include "app/file_open_dialog.h"
#include "app/saslprep.h"
#include "pdf/timeline.h"

#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickWindow>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace pagix::app {

namespace {

// Long enough that paging held down pays for one collection every half second, short enough
// that the buffers of pages gone from view go back soon. The rest of the program's memory
// policy, and how this fits in it, is in pdf/engine_memory.h.
constexpr int IMAGE_GARBAGE_DELAY_MS = 500;

// The page area's size, which the window keeps up to date and the controller only reads.
constexpr const char* PAGE_AREA_WIDTH = "viewportWidth";
constexpr const char* PAGE_AREA_HEIGHT = "viewportHeight";

// The name of each property in the window's contract. They are checked against the window
// once, at start-up, so a wrong one cannot ship.
const char* name_of(WindowProperty property) {
  switch (property) {
    case WindowProperty::AppVersion: return "appVersion";
    case WindowProperty::Pages: return "pages";
    case WindowProperty::Thumbnails: return "thumbnails";
    case WindowProperty::Busy: return "busy";
    case WindowProperty::StatusText: return "statusText";
    case WindowProperty::ErrorText: return "errorText";
    case WindowProperty::DocumentTitle: return "documentTitle";
    case WindowProperty::PageCount: return "pageCount";
    case WindowProperty::HasDocument: return "hasDocument";
    case WindowProperty::PasswordDialogVisible: return "passwordDialogVisible";
    case WindowProperty::SearchQuery: return "searchQuery";
    case WindowProperty::SearchStatus: return "searchStatus";
    case WindowProperty::CurrentPage: return "currentPage";
    case WindowProperty::SpreadFirstPage: return "spreadFirstPage";
    case WindowProperty::HasPreviousPage: return "hasPreviousPage";
    case WindowProperty::HasNextPage: return "hasNextPage";
    case WindowProperty::PagesPerView: return "pagesPerView";
    case WindowProperty::PageLayoutWidth: return "pageLayoutWidth";
    case WindowProperty::PageLayoutHeight: return "pageLayoutHeight";
    case WindowProperty::ZoomPercent: return "zoomPercent";
    case WindowProperty::DarkMode: return "darkMode";
    case WindowProperty::FileDialogVisible: return "fileDialogVisible";
    case WindowProperty::Count: break;
  }
  return "";
}

// A window that lacks a property of the contract is a build of ours that does not fit together.
void check_window_properties(const QObject& window) {
  const QMetaObject* meta = window.metaObject();
  for (int i = 0; i < static_cast<int>(WindowProperty::Count); ++i) {
    const char* name = name_of(static_cast<WindowProperty>(i));
    const int index = meta->indexOfProperty(name);
    if (index < 0 || !meta->property(index).isWritable()) {
      std::fprintf(stderr, "main window lacks the writable property %s\n", name);
      std::fflush(stderr);
      std::abort();
    }
  }
  for (const char* name : {PAGE_AREA_WIDTH, PAGE_AREA_HEIGHT}) {
    if (meta->indexOfProperty(name) < 0) {
      std::fprintf(stderr, "main window lacks the property %s\n", name);
      std::fflush(stderr);
      std::abort();
    }
  }
}

}  // namespace

class Controller::SystemClock final : public ClockPort {
 public:
  Clock::time_point now() const override { return Clock::now(); }
};

class Controller::SystemClipboard final : public ClipboardPort {
 public:
  std::optional<std::string> set_text(const std::string& text) override {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return std::string("클립보드를 사용할 수 없습니다.");
    clipboard->setText(QString::fromStdString(text));
    return std::nullopt;
  }
};

class Controller::ReceiverSource final : public EventSource {
 public:
  explicit ReceiverSource(pdf::EventReceiver receiver) : receiver_(std::move(receiver)) {}
  std::optional<pdf::WorkerEvent> try_receive() override {
    pdf::ReceiveResult<pdf::WorkerEvent> result = receiver_.try_receive();
    if (result.status != pdf::ReceiveStatus::Received) return std::nullopt;
    return std::move(result.value);
  }

 private:
  pdf::EventReceiver receiver_;
};

Controller::Controller(QQmlEngine& engine, std::unique_ptr<WorkerPort> worker, pdf::EventReceiver events,
                       QObject* parent)
    : QObject(parent),
      engine_(engine),
      clock_(std::make_unique<SystemClock>()),
      clipboard_(std::make_unique<SystemClipboard>()),
      app_(std::make_unique<App>(std::move(worker), *clock_, *clipboard_)),
      events_(std::make_unique<ReceiverSource>(std::move(events))),
      poll_timer_(std::make_unique<QTimer>()) {
  garbage_timer_.setSingleShot(true);
  garbage_timer_.setInterval(IMAGE_GARBAGE_DELAY_MS);
  QObject::connect(&garbage_timer_, &QTimer::timeout, this, [this] { engine_.collectGarbage(); });
  const auto collect_later = [this] {
    if (!garbage_timer_.isActive()) garbage_timer_.start();
  };
  pages_model_.set_image_dropped(collect_later);
  thumbnails_model_.set_image_dropped(collect_later);
  write(WindowProperty::AppVersion, QString::fromLatin1(APP_VERSION));
  write(WindowProperty::Pages, QVariant::fromValue(static_cast<QObject*>(&pages_model_)));
  write(WindowProperty::Thumbnails, QVariant::fromValue(static_cast<QObject*>(&thumbnails_model_)));

  poll_timer_->setInterval(24);
  poll_timer_->setTimerType(Qt::PreciseTimer);
  connect(poll_timer_.get(), &QTimer::timeout, this, &Controller::onPoll);
}

void Controller::attach_window(QQuickWindow& window) {
  if (attached_) return;
  attached_ = true;
  check_window_properties(window);
  window_ = &window;
  for (std::size_t i = 0; i < held_.size(); ++i) {
    if (held_[i]) write(static_cast<WindowProperty>(i), *held_[i]);
    held_[i].reset();
  }

  // Queued: a property written by App runs QML change handlers at once, and none of them may
  // reach App while it is still inside a command.
  connect_signal(SIGNAL(openFile()), SLOT(onOpenFile()));
  connect_signal(SIGNAL(nextPages()), SLOT(onNextPages()));
  connect_signal(SIGNAL(previousPages()), SLOT(onPreviousPages()));
  connect_signal(SIGNAL(zoomIn()), SLOT(onZoomIn()));
  connect_signal(SIGNAL(zoomOut()), SLOT(onZoomOut()));
  connect_signal(SIGNAL(fitPage()), SLOT(onFitPage()));
  connect_signal(SIGNAL(rotateClockwise()), SLOT(onRotateClockwise()));
  connect_signal(SIGNAL(toggleTheme()), SLOT(onToggleTheme()));
  connect_signal(SIGNAL(dismissError()), SLOT(onDismissError()));
  connect_signal(SIGNAL(nextSearchHit()), SLOT(onNextSearchHit()));
  connect_signal(SIGNAL(previousSearchHit()), SLOT(onPreviousSearchHit()));
  connect_signal(SIGNAL(clearSelection()), SLOT(onClearSelection()));
  connect_signal(SIGNAL(copySelection()), SLOT(onCopySelection()));
  connect_signal(SIGNAL(cancelPassword()), SLOT(onCancelPassword()));
  connect_signal(SIGNAL(setPagesPerView(int)), SLOT(onSetPagesPerView(int)));
  connect_signal(SIGNAL(goToPage(int)), SLOT(onGoToPage(int)));
  connect_signal(SIGNAL(pageNumberEntered(int)), SLOT(onPageNumberEntered(int)));
  connect_signal(SIGNAL(thumbnailClicked(int)), SLOT(onThumbnailClicked(int)));
  connect_signal(SIGNAL(submitSearch(QString)), SLOT(onSubmitSearch(QString)));
  connect_signal(SIGNAL(submitPassword(QString)), SLOT(onSubmitPassword(QString)));
  connect_signal(SIGNAL(selectionStart(int,double,double)), SLOT(onSelectionStart(int,double,double)));
  connect_signal(SIGNAL(selectionDrag(int,double,double)), SLOT(onSelectionDrag(int,double,double)));
  connect_signal(SIGNAL(viewportResized(double,double)), SLOT(onViewportResized(double,double)));


  // An open sent while the window was loading has often been answered by now: applied before
  // the window is first shown, the document's first layout is made at once and the window's
  // first frame already shows it. The poll's period starts from here, so the render that
  // layout asks for goes out at the second poll.
  onPoll();
  if (poll_timer_) poll_timer_->start();
}

Controller::~Controller() {
  delete file_dialog_.data();
  stop_polling();
  // Dropping App drops the worker handle, which tells the worker to end.
  app_.reset();
}

void Controller::stop_polling() {
  if (poll_timer_) poll_timer_->stop();
  poll_timer_.reset();
  events_.reset();
}

void Controller::connect_signal(const char* signal, const char* slot) {
  if (!connect(window_.data(), signal, this, slot, Qt::QueuedConnection)) {
    qFatal("main window lacks the signal %s", signal + 1);
  }
}

void Controller::write(WindowProperty property, const QVariant& value) {
  // Written as QML writes it: a property's first write replaces the window's default rule for
  // it (hasNextPage and hasPreviousPage), where QObject::setProperty would leave the rule to
  // overwrite the value at its next change.
  if (window_) {
    QQmlProperty::write(window_.data(), QString::fromLatin1(name_of(property)), value);
  } else if (!attached_) {
    held_[static_cast<std::size_t>(property)] = value;
  }
}

void Controller::open_path(const std::string& path) {
  if (window_ || !attached_) app_->open_document(*this, path, std::nullopt);
}

// ---- WindowPort ------------------------------------------------------------------------

void Controller::set_busy(bool value) { write(WindowProperty::Busy, value); }
void Controller::set_status_text(const std::string& text) { write(WindowProperty::StatusText, QString::fromStdString(text)); }
void Controller::set_error_text(const std::string& text) { write(WindowProperty::ErrorText, QString::fromStdString(text)); }
void Controller::set_document_title(const std::string& title) { write(WindowProperty::DocumentTitle, QString::fromStdString(title)); }
void Controller::set_page_count(int32_t count) { write(WindowProperty::PageCount, count); }
void Controller::set_has_document(bool value) { write(WindowProperty::HasDocument, value); }
void Controller::set_password_dialog_visible(bool value) { write(WindowProperty::PasswordDialogVisible, value); }
void Controller::set_search_query(const std::string& text) { write(WindowProperty::SearchQuery, QString::fromStdString(text)); }
void Controller::set_search_status(const std::string& text) { write(WindowProperty::SearchStatus, QString::fromStdString(text)); }
void Controller::set_current_page(int32_t page) { write(WindowProperty::CurrentPage, page); }
void Controller::set_spread_first_page(int32_t page) { write(WindowProperty::SpreadFirstPage, page); }
void Controller::set_has_previous_page(bool value) { write(WindowProperty::HasPreviousPage, value); }
void Controller::set_has_next_page(bool value) { write(WindowProperty::HasNextPage, value); }
void Controller::set_pages_per_view(int32_t count) { write(WindowProperty::PagesPerView, count); }
void Controller::set_page_layout_size(float width, float height) {
  write(WindowProperty::PageLayoutWidth, static_cast<double>(width));
  write(WindowProperty::PageLayoutHeight, static_cast<double>(height));
}
void Controller::set_zoom_percent(float percent) { write(WindowProperty::ZoomPercent, static_cast<double>(percent)); }
void Controller::toggle_dark_mode() {
  if (window_) write(WindowProperty::DarkMode, !window_->property(name_of(WindowProperty::DarkMode)).toBool());
}
double Controller::scale_factor() const { return window_ ? window_->devicePixelRatio() : 1.0; }
std::optional<std::pair<float, float>> Controller::page_area_size() const {
  if (!window_) return std::nullopt;
  bool width_ok = false;
  bool height_ok = false;
  const double width = window_->property(PAGE_AREA_WIDTH).toDouble(&width_ok);
  const double height = window_->property(PAGE_AREA_HEIGHT).toDouble(&height_ok);
  if (!width_ok || !height_ok) return std::nullopt;
  return std::make_pair(static_cast<float>(width), static_cast<float>(height));
}

// ---- Commands ----------------------------------------------------------------------------

void Controller::onOpenFile() {
  if (!window_ || file_dialog_) return;
  QFileDialog* dialog = make_file_open_dialog(*window_);
  if (!dialog) return;  // a dialog that cannot be made counts as cancelled
  file_dialog_ = dialog;
  connect(dialog, &QDialog::finished, this, &Controller::onFileDialogFinished);
  // The window keeps its own controls out of reach while the dialog is shown.
  write(WindowProperty::FileDialogVisible, true);
  dialog->show();
}

void Controller::onFileDialogFinished(int result) {
  QFileDialog* dialog = file_dialog_;
  file_dialog_ = nullptr;
  if (!dialog) return;
  const QStringList chosen = result == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
  dialog->deleteLater();
  write(WindowProperty::FileDialogVisible, false);
  if (!window_) return;
  // The keys go back to the window, whose key scope takes the focus again.
  window_->requestActivate();
  if (chosen.size() != 1) return;
  // The path travels as the file system's bytes.
  app_->open_document(*this, QFile::encodeName(chosen.first()).toStdString(), std::nullopt);
}

void Controller::onNextPages() { if (window_) app_->next_pages(*this); }
void Controller::onPreviousPages() { if (window_) app_->previous_pages(*this); }
void Controller::onZoomIn() { if (window_) app_->zoom_in(*this); }
void Controller::onZoomOut() { if (window_) app_->zoom_out(*this); }
void Controller::onFitPage() { if (window_) app_->fit_page(*this); }
void Controller::onRotateClockwise() { if (window_) app_->rotate_clockwise(*this); }
void Controller::onToggleTheme() { if (window_) app_->toggle_theme(*this); }
void Controller::onDismissError() { if (window_) app_->dismiss_error(*this); }
void Controller::onNextSearchHit() { if (window_) app_->step_search_hit(*this, +1); }
void Controller::onPreviousSearchHit() { if (window_) app_->step_search_hit(*this, -1); }
void Controller::onClearSelection() { if (window_) app_->clear_selection(*this); }
void Controller::onCopySelection() { if (window_) app_->copy_selection(*this); }
void Controller::onCancelPassword() { if (window_) app_->cancel_password(*this); }
void Controller::onSetPagesPerView(int count) { if (window_) app_->set_pages_per_view(*this, count); }
void Controller::onGoToPage(int page) { if (window_) app_->go_to_page(*this, page); }
void Controller::onPageNumberEntered(int page) { if (window_) app_->go_to_page(*this, page); }
void Controller::onThumbnailClicked(int page) { if (window_) app_->go_to_page(*this, page); }
void Controller::onSubmitSearch(const QString& query) {
  if (window_) app_->submit_search(*this, query.toStdString());
}
void Controller::onSubmitPassword(const QString& password) {
  if (!window_) return;
  QByteArray bytes = password.toUtf8();
  std::string text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  bytes.fill('\0');
  // AES-256 documents expect the SASLprep form; it travels beside the typed one only
  // when it differs, and is wiped like it.
  app_->submit_password(*this, std::move(text), prepared_password(password));
}
void Controller::onSelectionStart(int page, double x, double y) {
  if (window_) app_->selection_start(*this, page, x, y);
}
void Controller::onSelectionDrag(int page, double x, double y) {
  if (window_) app_->selection_drag(*this, page, x, y);
}
void Controller::onViewportResized(double width, double height) {
  timeline::mark("viewport");
  if (window_) app_->viewport_resized(*this, width, height);
}
void Controller::onPoll() {
  if (window_ && events_) app_->poll_worker_events(*this, *events_);
}

}  // namespace pagix::app
