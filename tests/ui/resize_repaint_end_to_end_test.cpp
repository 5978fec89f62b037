// The real program on an X server (run under xvfb-run) with the software scene graph, as on a
// machine without a GPU: after Control+F and a resize to 1000 x 620, what the X server shows in
// the strip below the thumbnail panel is what a full repaint of the window (the theme switched
// there and back) draws there: no picture of a card left over the status line. With
// PAGIX_SCREENSHOT_DIR set it saves both pictures.

#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "viewer_test_main.h"

#include <cmath>
#include <vector>

#include "app/controller.h"
#include "app/run_app.h"
#include "test_documents.h"
#include "x_input.h"

using pagix::app::Viewer;
using pagix::xinput::xdotool;

namespace {

constexpr int WAIT_MS = 20000;
// One group of cards, more than the panel shows at once.
constexpr int PAGES = 8;

QQuickItem* item_named(QQuickItem* root, const char* name) {
  if (!root) return nullptr;
  if (root->objectName() == QLatin1String(name)) return root;
  for (QQuickItem* child : root->childItems())
    if (QQuickItem* found = item_named(child, name)) return found;
  return nullptr;
}

// Pixels of the two pictures that differ inside `area`, and the first of them.
int differing_pixels(const QImage& a, const QImage& b, const QRect& area, QPoint* first) {
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF)) {
        if (count++ == 0) *first = QPoint(x, y);
      }
  return count;
}

}  // namespace

class ResizeRepaintEndToEndTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir;
  QString document;

  void save(const QImage& image, const QString& name) {
    const QString folder = qEnvironmentVariable("PAGIX_SCREENSHOT_DIR");
    if (!folder.isEmpty()) QVERIFY(image.save(QDir(folder).filePath(name)));
  }

 private slots:
  void initTestCase() {
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // What PAGIX_SOFTWARE_RENDERING selects, and what a machine without a GPU gets.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QVERIFY(dir.isValid());
    document = dir.filePath(QStringLiteral("pages.pdf"));
    // Pages of letters: a card's picture, white with grey lines, stands out on the status line.
    QVERIFY(pagix::testdocs::write_letters_pdf(document.toStdString(), std::vector<int>(PAGES, 2000)));
  }

  void cleanupTestCase() { dir.remove(); }

  void stripBelowThePanelShowsWhatAFullRepaintDraws() {
    auto created = Viewer::create(document.toStdString());
    QVERIFY(std::holds_alternative<std::unique_ptr<Viewer>>(created));
    auto viewer = std::move(std::get<std::unique_ptr<Viewer>>(created));
    QQuickWindow& window = viewer->window();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
    QTRY_VERIFY_WITH_TIMEOUT(window.property("hasDocument").toBool(), WAIT_MS);
    auto* thumbnails = qobject_cast<QAbstractItemModel*>(window.property("thumbnails").value<QObject*>());
    QVERIFY(thumbnails);
    QTRY_COMPARE_WITH_TIMEOUT(thumbnails->rowCount(), PAGES, WAIT_MS);
    const int image_role = thumbnails->roleNames().key("image");
    for (int row = 0; row < PAGES; ++row)
      QTRY_VERIFY_WITH_TIMEOUT(!thumbnails->data(thumbnails->index(row, 0), image_role).value<QImage>().isNull(),
                               WAIT_MS);
    QTRY_COMPARE_WITH_TIMEOUT(window.property("busy").toBool(), false, WAIT_MS);

    auto* pages = qobject_cast<QAbstractItemModel*>(window.property("pages").value<QObject*>());
    QVERIFY(pages);
    const auto page_role = [pages](const char* name) {
      return pages->data(pages->index(0, 0), pages->roleNames().key(name));
    };
    // The page area changed size and the controller has laid the page out anew and shown its
    // new picture: nothing is left to draw.
    QSignalSpy resized(&window, SIGNAL(viewportResized(double,double)));
    const auto wait_for_refit = [&] {
      QTRY_VERIFY_WITH_TIMEOUT(resized.count() > 0, WAIT_MS);
      resized.clear();
      QCoreApplication::sendPostedEvents();  // the controller's queued handler
      QTRY_VERIFY_WITH_TIMEOUT(!window.property("busy").toBool() &&
                                   std::abs(page_role("image").value<QImage>().width() -
                                            page_role("width").toDouble() * window.devicePixelRatio()) <= 1.5,
                               WAIT_MS);
    };

    xdotool({"windowfocus", "--sync", QString::number(window.winId())});
    QTRY_VERIFY_WITH_TIMEOUT(window.isActive(), WAIT_MS);
    xdotool({"key", "ctrl+f"});
    QTRY_VERIFY_WITH_TIMEOUT(window.property("searchVisible").toBool(), WAIT_MS);
    wait_for_refit();
    if (QTest::currentTestFailed()) return;
    xdotool({"windowsize", "--sync", QString::number(window.winId()), "1000", "620"});
    QTRY_COMPARE_WITH_TIMEOUT(window.size(), QSize(1000, 620), WAIT_MS);
    wait_for_refit();
    if (QTest::currentTestFailed()) return;
    QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
    // One more frame, so that whatever the last change drew is on the screen.
    const auto wait_for_frame = [&] {
      frames.clear();
      window.update();
      QTRY_VERIFY_WITH_TIMEOUT(frames.count() > 0, WAIT_MS);
    };
    wait_for_frame();

    QQuickItem* list = item_named(window.contentItem(), "thumbnailList");
    QVERIFY(list);
    const qreal ratio = window.devicePixelRatio();
    const QRectF list_rect = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
    // The list's own bottom stays inside the window, with the status line below it.
    QVERIFY2(list_rect.bottom() < window.height() - 20, qPrintable(QString::number(list_rect.bottom())));
    const QRect strip = QRectF(list_rect.left() * ratio, list_rect.bottom() * ratio + 1, list_rect.width() * ratio,
                               (window.height() - list_rect.bottom()) * ratio - 1)
                            .toAlignedRect()
                            .intersected(QRect(QPoint(0, 0), window.size() * ratio));

    // What the X server shows, then again after the theme went dark and back, which repaints
    // every part of the window.
    const auto screen_picture = [&] {
      return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QImage shown = screen_picture();
    for (const bool dark : {true, false}) {
      QMetaObject::invokeMethod(&window, "toggleTheme");
      QTRY_COMPARE_WITH_TIMEOUT(window.property("darkMode").toBool(), dark, WAIT_MS);
      wait_for_frame();
    }
    const QImage repainted = screen_picture();
    save(shown, QStringLiteral("resized-shown.png"));
    save(repainted, QStringLiteral("resized-repainted.png"));
    QCOMPARE(shown.size(), repainted.size());
    QPoint first;
    const int differing = differing_pixels(shown, repainted, strip, &first);
    QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1 pixels of the strip %2,%3 %4x%5 differ, the first at %6,%7")
                                            .arg(differing)
                                            .arg(strip.x())
                                            .arg(strip.y())
                                            .arg(strip.width())
                                            .arg(strip.height())
                                            .arg(first.x())
                                            .arg(first.y())));
    window.close();
    viewer->shut_down();
    viewer.reset();
  }
};

PAGIX_VIEWER_TEST_MAIN(ResizeRepaintEndToEndTest)
#include "resize_repaint_end_to_end_test.moc"
