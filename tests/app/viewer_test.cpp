// The real window, controller and worker with the real engine, offscreen: documents open,
// pages and thumbnails arrive, bad files give their message, a protected file asks for its
// password, and shutting down never waits for the worker.

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "viewer_test_main.h"
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

#include "app/controller.h"
#include "app/run_app.h"
#include "app_fakes.h"
#include "test_documents.h"

using pagix::app::Viewer;

namespace {

// Upper bound in milliseconds for each QTRY wait on work done by the real worker; the QTRY macros
// poll while processing events and return as soon as the condition holds.
constexpr int WAIT_MS = 20000;

// Viewer::create yields either an error text or the viewer. qFatal ends the test process on an
// error, so the std::get below only runs when the viewer alternative is held.
std::unique_ptr<Viewer> start(const std::optional<std::string>& path) {
  auto created = Viewer::create(path);
  if (auto* error = std::get_if<std::string>(&created)) qFatal("viewer: %s", error->c_str());
  return std::move(std::get<std::unique_ptr<Viewer>>(created));
}

// The window exposes its models as QObject* properties; qobject_cast gives null when the property
// is missing or is not a model.
QAbstractItemModel* model_of(QQuickWindow& window, const char* name) {
  return qobject_cast<QAbstractItemModel*>(window.property(name).value<QObject*>());
}

QAbstractItemModel* model(Viewer& viewer, const char* name) { return model_of(viewer.window(), name); }

// Returns an invalid QVariant for a null model or a row that is not there yet, so QTRY loops can
// poll before the model fills. The role number is looked up from its QML name through roleNames.
QVariant role(QAbstractItemModel* m, int row, const char* name) {
  if (!m || row >= m->rowCount()) return {};
  return m->data(m->index(row, 0), m->roleNames().key(name));
}

// The file-open dialog the controller has shown, if any.
QFileDialog* file_dialog() {
  // Only visible dialogs count, so this turns null once the dialog is rejected and hidden, which
  // the file dialog test waits for.
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) return dialog;
  return nullptr;
}

// Converts the QString to the local 8-bit file name encoding, because open_path takes the path as
// a std::string.
void open(Viewer& viewer, const QString& path) {
  viewer.controller().open_path(QFile::encodeName(path).toStdString());
}

}  // namespace

// Qt Test calls the private slots in declaration order on one object, starting with initTestCase,
// and runs each slot once per row of its _data slot. All tests share the temporary directory and
// the sample written into it.
class ViewerTest : public QObject {
  Q_OBJECT

 private:
  // Deleted with its contents when the test object goes away; every file the tests write is placed
  // here through path().
  QTemporaryDir dir;
  QString sample;
  QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

 private slots:
  // Writes the four-page sample once, and the other tests open it, copy it or read its bytes. A
  // failure here makes Qt Test skip every test function.
  void initTestCase() {
    QVERIFY(dir.isValid());
    sample = path("sample.pdf");
    QVERIFY(pagix::testdocs::write_sample_pdf(sample.toStdString()));
  }

  // Opens the sample at start and checks that the first page is rendered at its shown size and
  // holds the sample's red rectangle. Then it checks that every thumbnail arrives and that a
  // search moves to its only hit and highlights it.
  void opensTheFirstPageAndFillsTheThumbnails() {
    auto viewer = start(sample.toStdString());
    QQuickWindow& window = viewer->window();
    window.show();
    // By the time hasDocument is true, the title and the page count are already set, so they are
    // compared without waiting.
    QTRY_VERIFY_WITH_TIMEOUT(window.property("hasDocument").toBool(), WAIT_MS);
    QCOMPARE(window.title(), QStringLiteral("sample.pdf — Pagix Viewer"));
    QCOMPARE(window.property("pageCount").toInt(), 4);
    QCOMPARE(window.property("appVersion").toString(), QStringLiteral("0.1.0"));

    QAbstractItemModel* pages = model(*viewer, "pages");
    QTRY_VERIFY_WITH_TIMEOUT(!role(pages, 0, "image").value<QImage>().isNull(), WAIT_MS);
    const QImage image = role(pages, 0, "image").value<QImage>();
    QCOMPARE(role(pages, 0, "loading").toBool(), false);
    QCOMPARE(role(pages, 0, "pageNumber").toInt(), 1);
    // Rendered for the screen's pixels at the width the page is shown.
    const double shown = role(pages, 0, "width").toDouble();
    // The minus 1 allows for rounding of the shown width times the device pixel ratio.
    QVERIFY(image.width() >= qRound(shown * window.devicePixelRatio()) - 1);
    // Page 0 carries a pure red rectangle from (300, 500) to (420, 590) of its 595 x 842 points.
    const QColor red = image.pixelColor(int(image.width() * 360.0 / 595), int(image.height() * 545.0 / 842));
    QVERIFY2(red.red() > 200 && red.green() < 60 && red.blue() < 60, qPrintable(red.name()));
    // The status line carries a rendering text while busy, so busy must clear before the idle line
    // can be compared.
    QTRY_COMPARE_WITH_TIMEOUT(window.property("busy").toBool(), false, WAIT_MS);
    QCOMPARE(window.property("statusText").toString(), QStringLiteral("1 / 4 페이지 · 1장 보기 · 내 PC에서 열람 중"));

    QAbstractItemModel* thumbnails = model(*viewer, "thumbnails");
    // The row count is there at once, but each thumbnail image arrives on its own, so every row is
    // waited for separately.
    QCOMPARE(thumbnails->rowCount(), 4);
    for (int row = 0; row < 4; ++row)
      QTRY_VERIFY_WITH_TIMEOUT(!role(thumbnails, row, "image").value<QImage>().isNull(), WAIT_MS);
    QVERIFY(role(thumbnails, 0, "current").toBool());

    // A search highlights its hit on the page it moves to.
    QMetaObject::invokeMethod(&window, "submitSearch", Q_ARG(QString, QStringLiteral("again")));
    QTRY_COMPARE_WITH_TIMEOUT(window.property("searchStatus").toString(), QStringLiteral("1 / 1"), WAIT_MS);
    QCOMPARE(window.property("currentPage").toInt(), 4);
    // With one page per view, row 0 of the pages model is the spread's only page, and it switches
    // to page 4 once the move is laid out.
    QTRY_COMPARE_WITH_TIMEOUT(role(pages, 0, "pageNumber").toInt(), 4, WAIT_MS);
    QTRY_VERIFY_WITH_TIMEOUT(!role(pages, 0, "highlights").toList().isEmpty(), WAIT_MS);
    // The only hit is the selected one, so each highlight on the page must be marked active.
    for (const QVariant& highlight : role(pages, 0, "highlights").toList())
      QVERIFY(highlight.toMap().value("active").toBool());
  }

  // The controller is made, and the open sent, before the window is loaded. What it wrote until
  // then reaches the window, and an answer that came meanwhile is applied before the window is
  // first shown: its first frame has the document laid out at the page area it shows it in,
  // and the window's own first report of that area lays nothing out again.
  void theWindowComesUpWithWhatHappenedWhileItLoaded_data() {
    QTest::addColumn<bool>("answered");
    QTest::newRow("open still running") << false;
    QTest::newRow("open answered") << true;
  }

  // Uses a Controller with a FakeWorker and a hand-made event channel, so the test decides whether
  // the open's answer is queued before engine.load. The checks straight after attach_window run
  // before any event loop turn. They show that attach_window writes the stored state and applies a
  // queued Opened event synchronously.
  void theWindowComesUpWithWhatHappenedWhileItLoaded() {
    QFETCH(bool, answered);
    using namespace pagix::app;
    testing::WorkerLog log;
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    auto [events, receiver] = pagix::pdf::make_event_channel();
    Controller controller(engine, std::make_unique<testing::FakeWorker>(log), std::move(receiver));
    controller.open_path("/docs/doc.pdf");
    // open_path hands its job over at once; the fake worker's log must hold exactly that one job.
    QCOMPARE(log.jobs.size(), 1u);
    // The Opened event carries the file name and a page count of 3 among its fields. try_send must
    // report Sent, or the answered row would run like the other one.
    if (answered) QVERIFY(events.try_send(pagix::pdf::event::Opened{"doc.pdf", 1, 3, 612, 792}).status ==
                          pagix::pdf::SendStatus::Sent);

    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Pagix/main_window/MainWindow.qml")));
    QVERIFY(!engine.rootObjects().isEmpty());
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    QVERIFY(window);
    controller.attach_window(*window);
    // Nothing of the event loop has run yet.
    QCOMPARE(window->property("appVersion").toString(), QStringLiteral("0.1.0"));
    QVERIFY(model_of(*window, "pages"));
    QCOMPARE(window->property("busy").toBool(), true);
    QCOMPARE(window->property("hasDocument").toBool(), answered);
    if (!answered) {
      QCOMPARE(window->property("statusText").toString(), QStringLiteral("문서를 여는 중입니다."));
      return;
    }
    QCOMPARE(window->property("pageCount").toInt(), 3);
    // The answered open already has its one-page spread in the pages model before the window is
    // shown.
    QCOMPARE(model_of(*window, "pages")->rowCount(), 1);
    const App& app = controller.app();
    // attach_window took the viewport from the window's properties, so the first layout uses
    // exactly those sizes.
    QCOMPARE(app.viewport_width(), window->property("viewportWidth").toFloat());
    QCOMPARE(app.viewport_height(), window->property("viewportHeight").toFloat());
    // Kept to show below that the window's first viewportResized report triggers no new layout.
    const uint64_t epoch = app.layout_epoch();

    // Records the window's report of its page area; the first report's width is compared with the
    // app's viewport once the queued delivery has run.
    QSignalSpy reported(window, SIGNAL(viewportResized(double,double)));
    window->show();
    QTRY_VERIFY_WITH_TIMEOUT(reported.count() >= 1, WAIT_MS);
    // Posted after the report's queued delivery to the controller, so run after it.
    bool delivered = false;
    QMetaObject::invokeMethod(window, [&delivered] { delivered = true; }, Qt::QueuedConnection);
    QTRY_VERIFY_WITH_TIMEOUT(delivered, WAIT_MS);
    QCOMPARE(reported.first().at(0).toFloat(), app.viewport_width());
    // An unchanged epoch means the report carried the size already laid out, so nothing was laid
    // out again.
    QCOMPARE(app.layout_epoch(), epoch);
    controller.stop_polling();
  }

  // Opening another document lets go of the first one's page buffers, although the page items
  // that showed them held them and QML kept copies of what it read.
  void buffersOfTheDocumentLeftBehindAreGivenBack() {
    // Holds weak_ptrs to the first document's rendered page buffers. Each must expire after the
    // second document's page arrives, which shows that no model row, page item or QML copy keeps a
    // shared buffer alive.
    const QString other = path("other.pdf");
    QVERIFY(QFile::copy(sample, other));
    auto viewer = start(sample.toStdString());
    QQuickWindow& window = viewer->window();
    window.show();
    QAbstractItemModel* pages = model(*viewer, "pages");
    QAbstractItemModel* thumbnails = model(*viewer, "thumbnails");
    QTRY_VERIFY_WITH_TIMEOUT(!role(pages, 0, "image").value<QImage>().isNull(), WAIT_MS);
    for (int row = 0; row < 4; ++row)
      QTRY_VERIFY_WITH_TIMEOUT(!role(thumbnails, row, "image").value<QImage>().isNull(), WAIT_MS);
    // Exposure makes the window draw, so the page items have shown the images before the buffers
    // are taken.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    std::vector<std::weak_ptr<const pagix::pdf::RenderedPage>> left;
    for (const auto& [page, image] : viewer->controller().app().spread_images()) left.push_back(image);
    // One buffer, since the spread shows one page per view.
    QCOMPARE(left.size(), 1u);
    // Waiting for busy to clear lets the first document's rendering settle before the second open.
    QTRY_COMPARE_WITH_TIMEOUT(window.property("busy").toBool(), false, WAIT_MS);

    open(*viewer, other);
    QTRY_COMPARE_WITH_TIMEOUT(window.title(), QStringLiteral("other.pdf — Pagix Viewer"), WAIT_MS);
    QTRY_VERIFY_WITH_TIMEOUT(!role(pages, 0, "image").value<QImage>().isNull(), WAIT_MS);
    // Each weak_ptr is polled for up to 5 seconds while the event loop runs, so releases that
    // happen on a later turn still pass.
    for (const auto& page : left) QTRY_VERIFY_WITH_TIMEOUT(page.expired(), 5000);
  }

  // Every setter of the window port, and the window property it must change. The rows run
  // in order on one window; each sets a value the property does not hold yet.
  void everyWindowPortSetterChangesItsWindowProperty() {
    using pagix::app::WindowPort;
    // setter names the row in failure messages, call makes the write through the port, and changes
    // lists every window property the write must set, with its expected value.
    struct Row {
      const char* setter;
      std::function<void(WindowPort&)> call;
      std::vector<std::pair<const char*, QVariant>> changes;
    };
    // The rows run in order on one window and build on each other. 1234.5, 987.25 and 137.5 are
    // exact in binary floating point, so the float arguments compare equal to the window's double
    // properties.
    const std::vector<Row> rows = {
        {"set_busy", [](WindowPort& w) { w.set_busy(true); }, {{"busy", true}}},
        {"set_status_text", [](WindowPort& w) { w.set_status_text("상태 줄"); }, {{"statusText", QStringLiteral("상태 줄")}}},
        {"set_error_text", [](WindowPort& w) { w.set_error_text("오류"); }, {{"errorText", QStringLiteral("오류")}}},
        {"set_document_title", [](WindowPort& w) { w.set_document_title("문서.pdf"); },
         {{"documentTitle", QStringLiteral("문서.pdf")}}},
        {"set_page_count", [](WindowPort& w) { w.set_page_count(7); }, {{"pageCount", 7}}},
        {"set_has_document", [](WindowPort& w) { w.set_has_document(true); }, {{"hasDocument", true}}},
        {"set_password_dialog_visible", [](WindowPort& w) { w.set_password_dialog_visible(true); },
         {{"passwordDialogVisible", true}}},
        {"set_search_query", [](WindowPort& w) { w.set_search_query("검색어"); }, {{"searchQuery", QStringLiteral("검색어")}}},
        {"set_search_status", [](WindowPort& w) { w.set_search_status("1 / 3"); }, {{"searchStatus", QStringLiteral("1 / 3")}}},
        {"set_current_page", [](WindowPort& w) { w.set_current_page(3); }, {{"currentPage", 3}}},
        {"set_spread_first_page", [](WindowPort& w) { w.set_spread_first_page(3); }, {{"spreadFirstPage", 3}}},
        // Page 3 of 7: the window's own rules say true for both until the controller writes them.
        {"set_has_previous_page", [](WindowPort& w) { w.set_has_previous_page(false); }, {{"hasPreviousPage", false}}},
        {"set_has_next_page", [](WindowPort& w) { w.set_has_next_page(false); }, {{"hasNextPage", false}}},
        {"set_pages_per_view", [](WindowPort& w) { w.set_pages_per_view(4); }, {{"pagesPerView", 4}}},
        {"set_page_layout_size", [](WindowPort& w) { w.set_page_layout_size(1234.5f, 987.25f); },
         {{"pageLayoutWidth", 1234.5}, {"pageLayoutHeight", 987.25}}},
        {"set_zoom_percent", [](WindowPort& w) { w.set_zoom_percent(137.5f); }, {{"zoomPercent", 137.5}}},
        {"toggle_dark_mode", [](WindowPort& w) { w.toggle_dark_mode(); }, {{"darkMode", true}}},
    };
    // No document is opened and the window is never shown; only the port and the window properties
    // take part.
    auto viewer = start(std::nullopt);
    QQuickWindow& window = viewer->window();
    // Written once at start-up.
    QCOMPARE(window.property("appVersion").toString(), QStringLiteral("0.1.0"));
    QVERIFY(model(*viewer, "pages"));
    QVERIFY(model(*viewer, "thumbnails"));
    for (const Row& row : rows) {
      for (const auto& [name, value] : row.changes) {
        // A missing property would read as an invalid QVariant and fail confusingly, so its
        // existence is checked first. The check that it differs beforehand makes the equality
        // check afterwards prove a real change.
        QVERIFY2(window.metaObject()->indexOfProperty(name) >= 0, name);
        QVERIFY2(window.property(name) != value, qPrintable(QString("%1 already holds its value: %2").arg(row.setter, name)));
      }
      row.call(viewer->controller().window_port());
      for (const auto& [name, value] : row.changes)
        QVERIFY2(window.property(name) == value,
                 qPrintable(QString("%1 left %2 at %3").arg(row.setter, name, window.property(name).toString())));
    }
    // The second toggle turns it back.
    viewer->controller().window_port().toggle_dark_mode();
    QCOMPARE(window.property("darkMode").toBool(), false);
  }

  // The window's default rules for the two page flags hold only until the controller writes
  // them; a write of the value the rule already gives ends the rule too.
  void pageFlagRulesEndAtTheControllersFirstWrite_data() {
    // Each row writes the value the window's rule already gives at pageBefore, then moves to
    // pageAfter, where the rule alone would give the opposite. Page 1 has no previous page but
    // page 2 does; page 3 has a next page but page 7 of 7 does not.
    QTest::addColumn<QString>("flag");
    QTest::addColumn<int>("pageBefore");  // of 7
    QTest::addColumn<bool>("written");
    QTest::addColumn<int>("pageAfter");
    QTest::newRow("previous false at page 1") << "hasPreviousPage" << 1 << false << 2;
    QTest::newRow("previous true at page 3") << "hasPreviousPage" << 3 << true << 1;
    QTest::newRow("next false at page 7") << "hasNextPage" << 7 << false << 6;
    QTest::newRow("next true at page 3") << "hasNextPage" << 3 << true << 7;
  }

  // After the write, the flag must stay put through a page change and through a page-count change
  // to 1 or 100.
  void pageFlagRulesEndAtTheControllersFirstWrite() {
    QFETCH(QString, flag);
    QFETCH(int, pageBefore);
    QFETCH(bool, written);
    QFETCH(int, pageAfter);
    auto viewer = start(std::nullopt);
    QQuickWindow& window = viewer->window();
    pagix::app::WindowPort& port = viewer->controller().window_port();
    // property() takes a const char* name, so the QString column is converted once.
    const QByteArray name = flag.toLatin1();
    port.set_page_count(7);
    port.set_current_page(pageBefore);
    QCOMPARE(window.property(name).toBool(), written);  // what the rule gives: the write changes nothing
    if (flag == "hasPreviousPage") {
      port.set_has_previous_page(written);
    } else {
      port.set_has_next_page(written);
    }
    port.set_current_page(pageAfter);
    QCOMPARE(window.property(name).toBool(), written);
    port.set_page_count(pageAfter == 7 ? 100 : 1);
    QCOMPARE(window.property(name).toBool(), written);
  }

  // The user's way there: two pages per view, a click on the right-hand page makes it current,
  // and the spread 1-2 still has nothing before it; on the last spread 3-4 the same for page 3.
  void pageButtonsFollowTheSpreadNotTheCurrentPage() {
    // invokeMethod calls the window's QML functions by name, as its buttons and page list would.
    auto viewer = start(sample.toStdString());
    QQuickWindow& window = viewer->window();
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(window.property("hasDocument").toBool(), WAIT_MS);
    QMetaObject::invokeMethod(&window, "setPagesPerView", Q_ARG(int, 2));
    QTRY_COMPARE_WITH_TIMEOUT(window.property("pagesPerView").toInt(), 2, WAIT_MS);
    QMetaObject::invokeMethod(&window, "goToPage", Q_ARG(int, 2));
    QTRY_COMPARE_WITH_TIMEOUT(window.property("currentPage").toInt(), 2, WAIT_MS);
    // Page 2 is current, but the spread starts at page 1, so hasPreviousPage is false even though
    // page 1 lies before page 2.
    QCOMPARE(window.property("spreadFirstPage").toInt(), 1);
    QCOMPARE(window.property("hasPreviousPage").toBool(), false);
    QCOMPARE(window.property("hasNextPage").toBool(), true);
    QMetaObject::invokeMethod(&window, "nextPages");
    QTRY_COMPARE_WITH_TIMEOUT(window.property("spreadFirstPage").toInt(), 3, WAIT_MS);
    QMetaObject::invokeMethod(&window, "goToPage", Q_ARG(int, 4));
    QTRY_COMPARE_WITH_TIMEOUT(window.property("currentPage").toInt(), 4, WAIT_MS);
    QMetaObject::invokeMethod(&window, "goToPage", Q_ARG(int, 3));
    QTRY_COMPARE_WITH_TIMEOUT(window.property("currentPage").toInt(), 3, WAIT_MS);
    QCOMPARE(window.property("spreadFirstPage").toInt(), 3);
    // Page 3 is current and page 4 follows it, yet 3-4 is the last spread, so hasNextPage is
    // false.
    QCOMPARE(window.property("hasNextPage").toBool(), false);
    QCOMPARE(window.property("hasPreviousPage").toBool(), true);
  }

  void badFilesGiveTheirMessageAndLeaveTheViewerUsable_data() {
    // Each row is a path that must fail to open: text that is not PDF, the first third of the
    // sample, an empty file, the whole sample under a .txt name, a PDF without pages, a directory,
    // a missing file and a named pipe.
    QTest::addColumn<QString>("file");
    const QByteArray whole = QByteArray::fromStdString(pagix::testdocs::read_file(sample.toStdString()));
    // f closes, and so flushes, when it leaves the lambda, before the returned path is used.
    auto write = [&](const char* name, const QByteArray& bytes) {
      QFile f(path(name));
      f.open(QIODevice::WriteOnly);
      f.write(bytes);
      return path(name);
    };
    QTest::newRow("garbage") << write("garbage.pdf", QByteArray("this is not a PDF at all\n").repeated(20));
    QTest::newRow("truncated") << write("truncated.pdf", whole.left(whole.size() / 3));
    QTest::newRow("empty") << write("empty.pdf", {});
    QTest::newRow("not pdf") << write("notes.txt", whole);
    QTest::newRow("zero pages") << write("zero.pdf", QByteArray::fromStdString(pagix::testdocs::zero_page_pdf()));
    QDir(dir.path()).mkdir("folder.pdf");
    QTest::newRow("folder") << path("folder.pdf");
    QTest::newRow("missing") << path("missing.pdf");
    ::mkfifo(path("x.pdf").toLocal8Bit().constData(), 0600);
    QTest::newRow("fifo") << path("x.pdf");
  }

  // A fresh viewer per row. After the failure, the same viewer must open the sample and clear
  // errorText, so a failed open leaves nothing behind that blocks the next one.
  void badFilesGiveTheirMessageAndLeaveTheViewerUsable() {
    QFETCH(QString, file);
    auto viewer = start(std::nullopt);
    QQuickWindow& window = viewer->window();
    open(*viewer, file);
    QTRY_VERIFY_WITH_TIMEOUT(!window.property("errorText").toString().isEmpty(), WAIT_MS);
    QTRY_COMPARE_WITH_TIMEOUT(window.property("busy").toBool(), false, WAIT_MS);
    QCOMPARE(window.property("hasDocument").toBool(), false);
    QCOMPARE(window.property("statusText").toString(),
             QStringLiteral("문서를 처리하지 못했습니다. 다시 열거나 다른 문서를 선택하세요."));
    open(*viewer, sample);
    QTRY_VERIFY_WITH_TIMEOUT(window.property("hasDocument").toBool(), WAIT_MS);
    QCOMPARE(window.property("errorText").toString(), QString());
  }

  // typed differs from password only in the SASLprep row: U+00AA maps to "a" under NFKC and the
  // soft hyphen U+00AD maps to nothing, so the prepared input equals the document's password.
  void protectedDocumentAsksForItsPassword_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("bits");
    QTest::addColumn<QString>("typed");  // what the user enters for it
    QTest::newRow("aes-256") << QStringLiteral("pagix-user") << QStringLiteral("256") << QStringLiteral("pagix-user");
    QTest::newRow("aes-256 non-ascii") << QStringLiteral("pässwört") << QStringLiteral("256")
                                       << QStringLiteral("pässwört");
    QTest::newRow("rc4-128 non-ascii") << QStringLiteral("pässwört") << QStringLiteral("128")
                                       << QStringLiteral("pässwört");
    // Typed with U+00AA and a soft hyphen; the document expects the SASLprep form.
    QTest::newRow("aes-256 prepared") << QStringLiteral("SaSLprep") << QStringLiteral("256")
                                      << QString::fromUtf16(u"S\u00AASL\u00ADprep");
  }

  // qpdf writes an encrypted copy of the sample with the row's user password and a fixed owner
  // password. A 128-bit key needs --allow-weak-crypto and --use-aes=n to get RC4, and -- ends the
  // options before the input and output paths.
  void protectedDocumentAsksForItsPassword() {
    QFETCH(QString, password);
    QFETCH(QString, bits);
    QFETCH(QString, typed);
    const QString locked = path("locked.pdf");
    // Removed first because every row writes the same file name.
    QFile::remove(locked);
    QStringList args;
    if (bits == "128") args << "--allow-weak-crypto";
    args << "--encrypt" << password << "pagix-owner" << bits;
    if (bits == "128") args << "--use-aes=n";
    args << "--" << sample << locked;
    // QProcess::execute returns the exit code, or a negative value if qpdf could not start or
    // crashed, so anything but 0 fails the row.
    QCOMPARE(QProcess::execute("qpdf", args), 0);
    auto viewer = start(locked.toStdString());
    QQuickWindow& window = viewer->window();
    // The viewer is never shown; the open and the password prompt run through window properties
    // and the event loop alone.
    QTRY_VERIFY_WITH_TIMEOUT(window.property("passwordDialogVisible").toBool(), WAIT_MS);
    QCOMPARE(window.property("statusText").toString(), QStringLiteral("문서 비밀번호를 입력하세요."));
    QCOMPARE(window.property("busy").toBool(), false);

    // A wrong password closes the dialog and asks again; the two changes may come close together.
    QSignalSpy dialogChanges(&window, SIGNAL(passwordDialogVisibleChanged()));
    QMetaObject::invokeMethod(&window, "submitPassword", Q_ARG(QString, QStringLiteral("wrong")));
    // At least two changes, hidden then shown again, because polling may read the property as true
    // both times.
    QTRY_VERIFY_WITH_TIMEOUT(dialogChanges.count() >= 2, WAIT_MS);
    QVERIFY(window.property("passwordDialogVisible").toBool());

    // After the cancel, the submit below still opens the document with the right password.
    QMetaObject::invokeMethod(&window, "cancelPassword");
    QTRY_COMPARE_WITH_TIMEOUT(window.property("statusText").toString(), QStringLiteral("문서 열기를 취소했습니다."),
                              WAIT_MS);
    QCOMPARE(window.property("passwordDialogVisible").toBool(), false);

    QMetaObject::invokeMethod(&window, "submitPassword", Q_ARG(QString, typed));
    QTRY_VERIFY_WITH_TIMEOUT(window.property("hasDocument").toBool(), WAIT_MS);
    QTRY_VERIFY_WITH_TIMEOUT(!role(model(*viewer, "pages"), 0, "image").value<QImage>().isNull(), WAIT_MS);
  }

  // The open dialog is a widget QFileDialog found among the top-level widgets. Rejecting it must
  // leave the status, busy state and document untouched. The second half opens the sample through
  // the dialog's name field.
  void fileDialogOpensOnlyWhatWasChosen() {
    auto viewer = start(std::nullopt);
    QQuickWindow& window = viewer->window();
    window.show();
    const QString status = window.property("statusText").toString();
    QMetaObject::invokeMethod(&window, "openFile");
    QTRY_VERIFY(file_dialog());
    QCOMPARE(file_dialog()->nameFilters(), QStringList{QStringLiteral("PDF 문서 (*.pdf)")});
    QVERIFY(window.property("fileDialogVisible").toBool());
    file_dialog()->reject();
    QTRY_VERIFY(!file_dialog());
    QCOMPARE(window.property("fileDialogVisible").toBool(), false);
    QCOMPARE(window.property("statusText").toString(), status);
    QCOMPARE(window.property("busy").toBool(), false);

    QMetaObject::invokeMethod(&window, "openFile");
    QTRY_VERIFY(file_dialog());
    // The user types the file's path into the name field, which has the focus, and presses Enter.
    QTRY_VERIFY(file_dialog()->isActiveWindow() && QApplication::focusWidget());
    QTest::keyClicks(QApplication::focusWidget(), sample);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(window.property("hasDocument").toBool(), WAIT_MS);
    QCOMPARE(window.property("documentTitle").toString(), QStringLiteral("sample.pdf"));
  }

  // Starts a search for a letter spread over the 300 text pages, together with a zoom-in render.
  // It waits until the search reports it is running, then closes and destroys the viewer. The test
  // fails if either step blocks on the worker.
  void shutsDownWithoutWaitingForALongSearchOrARender() {
    const QString big = path("big.pdf");
    QVERIFY(pagix::testdocs::write_text_pages_pdf(big.toStdString(), 300));
    auto viewer = start(big.toStdString());
    QQuickWindow& window = viewer->window();
    QTRY_VERIFY_WITH_TIMEOUT(window.property("hasDocument").toBool(), WAIT_MS);
    QMetaObject::invokeMethod(&window, "submitSearch", Q_ARG(QString, QStringLiteral("e")));
    QMetaObject::invokeMethod(&window, "zoomIn");
    QTRY_VERIFY_WITH_TIMEOUT(window.property("searchStatus").toString().endsWith(QStringLiteral("검색 중")), WAIT_MS);
    // Some job must still be outstanding at shutdown, or the test would not cover a busy worker.
    QVERIFY(viewer->controller().app().render_in_flight() || !viewer->controller().app().pending_renders().empty() ||
            !viewer->controller().app().search_done());
    window.close();
    viewer->shut_down();  // returns while the worker is still searching
    // Destroying the viewer after shut_down must not wait for the search either.
    viewer.reset();
  }
};

// The included viewer_test.moc holds the meta-object code moc generates for ViewerTest, needed
// because this Q_OBJECT class is declared in a .cpp file.
PAGIX_VIEWER_TEST_MAIN(ViewerTest)
#include "viewer_test.moc"
