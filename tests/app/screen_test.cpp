// The real program on a generated four-page PDF, read off the screen: the first page's
// pixels show where its page item is (not the loading text), the thumbnail cards fill in
// with their pictures, and a search hit is drawn over its page.

#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

#include "viewer_test_main.h"

#include <cstdio>

#include "app/controller.h"
#include "app/run_app.h"
#include "test_documents.h"

using pagix::app::Viewer;

namespace {

constexpr int WAIT_MS = 20000;

// Page 0 of the sample carries a pure red block from (300, 500) to (420, 590) of its
// 595 x 842 points; this is its middle as fractions of the page.
constexpr double RED_X = 360.0 / 595;
constexpr double RED_Y = 545.0 / 842;

QList<QQuickItem*> items_named(QQuickItem* root, const char* name) {
  QList<QQuickItem*> found;
  if (!root) return found;
  if (root->objectName() == QLatin1String(name)) found << root;
  for (QQuickItem* child : root->childItems()) found << items_named(child, name);
  return found;
}

QQuickItem* page_item(QQuickWindow& window, int page_number) {
  for (QQuickItem* container : items_named(window.contentItem(), "pagesContainer"))
    for (QQuickItem* child : container->childItems())
      if (child->property("pageNumber").toInt() == page_number) return child;
  return nullptr;
}

bool is_red(QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }

QColor screen_pixel(const QImage& shot, QQuickItem* item, double fx, double fy, qreal ratio) {
  const QPointF p = item->mapToScene(QPointF(item->width() * fx, item->height() * fy)) * ratio;
  return shot.pixelColor(qRound(p.x()), qRound(p.y()));
}

}  // namespace

class ScreenTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir;

 private slots:
  void firstPageAndThumbnailsReachTheScreen() {
    QVERIFY(dir.isValid());
    const QString sample = dir.filePath("sample.pdf");
    QVERIFY(pagix::testdocs::write_sample_pdf(sample.toStdString()));
    auto created = Viewer::create(sample.toStdString());
    if (auto* error = std::get_if<std::string>(&created)) QFAIL(error->c_str());
    auto viewer = std::move(std::get<std::unique_ptr<Viewer>>(created));
    QQuickWindow& window = viewer->window();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY_WITH_TIMEOUT(window.property("hasDocument").toBool(), WAIT_MS);

    // The picture arrives in place of the loading text, and its red block is on screen.
    QTRY_VERIFY_WITH_TIMEOUT(page_item(window, 1) && items_named(page_item(window, 1), "pagePlaceholder").isEmpty(),
                             WAIT_MS);
    QQuickItem* page = page_item(window, 1);
    const qreal ratio = window.devicePixelRatio();
    QTRY_VERIFY_WITH_TIMEOUT(is_red(screen_pixel(window.grabWindow(), page, RED_X, RED_Y, ratio)), WAIT_MS);
    const QImage shot = window.grabWindow();
    QCOMPARE(screen_pixel(shot, page, 0.02, 0.02, ratio), QColor(Qt::white));

    // Every card of the panel gets its picture; the first one shows the red block too.
    QList<QQuickItem*> pictures;
    QTRY_VERIFY_WITH_TIMEOUT((pictures = items_named(window.contentItem(), "thumbnailPicture")).size() == 4, WAIT_MS);
    for (QQuickItem* picture : pictures) QTRY_VERIFY_WITH_TIMEOUT(picture->width() > 0, WAIT_MS);
    QTRY_VERIFY_WITH_TIMEOUT(is_red(screen_pixel(window.grabWindow(), pictures[0], RED_X, RED_Y, ratio)), WAIT_MS);

    // A search moves to the last page and draws its one hit there, blue as the selected hit.
    QMetaObject::invokeMethod(&window, "submitSearch", Q_ARG(QString, QStringLiteral("again")));
    QTRY_VERIFY_WITH_TIMEOUT(page_item(window, 4) && !items_named(page_item(window, 4), "pageHighlight").isEmpty(),
                             WAIT_MS);
    QQuickItem* hit = items_named(page_item(window, 4), "pageHighlight").first();
    QVERIFY(hit->property("active").toBool());
    QVERIFY(hit->width() > 4 && hit->height() > 4);
    QTRY_VERIFY_WITH_TIMEOUT(items_named(page_item(window, 4), "pagePlaceholder").isEmpty(), WAIT_MS);
    // Blue over the white page (the hit's middle may fall on a letter: look along its top).
    const QImage found = window.grabWindow();
    bool blue = false;
    for (double fx = 0.05; fx < 1 && !blue; fx += 0.05) {
      const QColor c = screen_pixel(found, hit, fx, 0.1, ratio);
      blue = c.blue() > 220 && c.red() < 235 && c.red() > 180 && c.green() < 240;
    }
    QVERIFY2(blue, "the selected hit is drawn");
    window.close();
    viewer->shut_down();
  }
};

PAGIX_VIEWER_TEST_MAIN(ScreenTest)
#include "screen_test.moc"
