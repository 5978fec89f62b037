// The window's list models: a row change names only the roles that changed (a highlight
// refresh hands the page no new image), a replace is a reset, and images share the buffer.

#include <QSignalSpy>
#include <QtTest>
#include <functional>

#include "app/qt_models.h"

using namespace pagix::app;

namespace {

// Builds a page whose pixels are four bytes per point, every byte set to value: a 2 x 3 page holds
// 24 bytes, so any channel of any pixel reads back as value, which is why the red of pixel (1, 2)
// is 200 below.
SharedPage page_of(uint32_t width, uint32_t height, uint8_t value) {
  auto page = std::make_shared<pagix::pdf::RenderedPage>();
  page->width = width;
  page->height = height;
  page->pixels.assign(std::size_t(width) * height * 4, value);
  return page;
}

// A dataChanged emission carries top-left index, bottom-right index and the list of roles;
// argument 2 is that list, and index picks which recorded emission to read.
QList<int> roles_of(const QSignalSpy& spy, int index) { return spy.at(index).at(2).value<QList<int>>(); }

}  // namespace

// Each private slot runs as its own test case, in order, under the main generated at the end of
// the file.
class QtModelsTest : public QObject {
  Q_OBJECT
 private slots:
  void rowChangesNameTheirRoles() {
    QtPagesModel model;
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    PageRow row;
    row.page_number = 3;
    row.image = page_of(2, 3, 200);
    row.loading = false;
    model.reset({row});
    QCOMPARE(reset.count(), 1);
    QCOMPARE(model.rowCount(), 1);
    const QModelIndex index = model.index(0, 0);
    const QImage image = model.data(index, QtPagesModel::ImageRole).value<QImage>();
    QCOMPARE(image.size(), QSize(2, 3));
    QCOMPARE(image.constBits(), row.image->pixels.data());  // no copy of the pixels
    QCOMPARE(QColor(image.pixel(1, 2)).red(), 200);

    // Only the highlights differ from the row already held, so exactly one emission naming
    // HighlightsRole alone is expected, and the image's cacheKey stays the same.
    PageRow lit = row;
    lit.highlights = {{0.1f, 0.2f, 0.3f, 0.4f, true}};
    model.set_row(0, lit);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(roles_of(changed, 0), QList<int>{QtPagesModel::HighlightsRole});
    const QVariantMap highlight = model.data(index, QtPagesModel::HighlightsRole).toList().value(0).toMap();
    QCOMPARE(highlight.value("active").toBool(), true);
    QCOMPARE(highlight.value("width").toFloat(), 0.3f);
    QCOMPARE(model.data(index, QtPagesModel::ImageRole).value<QImage>().cacheKey(), image.cacheKey());

    model.set_row(0, lit);
    QCOMPARE(changed.count(), 1);  // an unchanged row is not announced

    // A new image with the same highlights must name ImageRole alone; set_row never resets, so the
    // reset count is still the one from the first reset.
    PageRow sharper = lit;
    sharper.image = page_of(4, 6, 10);
    model.set_row(0, sharper);
    QCOMPARE(roles_of(changed, 1), QList<int>{QtPagesModel::ImageRole});
    QCOMPARE(model.data(index, QtPagesModel::ImageRole).value<QImage>().width(), 4);
    QCOMPARE(reset.count(), 1);
  }

  // The model says when an image has left it, so that copies QML still holds can be collected;
  // a row that merely gains its first image lets nothing go.
  void droppedImagesAreAnnounced() {
    // Each change runs on a fresh model that already holds a row with an image; announced is how
    // many times the dropped-image callback must fire during that change alone.
    struct Case {
      const char* name;
      std::function<void(QtPagesModel&)> change;
      int announced;
    };
    const SharedPage first = page_of(2, 2, 1);
    PageRow shown;
    shown.image = first;
    PageRow empty;
    PageRow sharper;
    sharper.image = page_of(4, 4, 2);
    const Case cases[] = {
        {"reset of rows with an image", [&](QtPagesModel& m) { m.reset({empty}); }, 1},
        {"image replaced", [&](QtPagesModel& m) { m.set_row(0, sharper); }, 1},
        {"image taken away", [&](QtPagesModel& m) { m.set_row(0, empty); }, 1},
        {"same image, other highlights", [&](QtPagesModel& m) {
           PageRow lit = shown;
           lit.highlights = {{0.1f, 0.1f, 0.2f, 0.2f, false}};
           m.set_row(0, lit);
         }, 0},
    };
    for (const Case& c : cases) {
      QtPagesModel model;
      int announced = 0;
      model.reset({shown});
      // The callback goes in after the first reset, so loading the initial row is not counted.
      model.set_image_dropped([&announced] { ++announced; });
      c.change(model);
      QVERIFY2(announced == c.announced, c.name);
    }
    // The callback is installed before any rows here, and neither the reset to an imageless row
    // nor giving that row its first image may fire it.
    QtPagesModel model;
    int announced = 0;
    model.set_image_dropped([&announced] { ++announced; });
    model.reset({empty});
    model.set_row(0, shown);  // the first image of a row
    QCOMPARE(announced, 0);
  }

  // The image is read after the SharedPage that made it has gone out of scope, so image_from_rgba
  // must keep the pixel buffer referenced for the QImage's lifetime.
  void theImageKeepsTheBufferAlive() {
    QImage image;
    {
      SharedPage page = page_of(3, 3, 77);
      image = image_from_rgba(page);
    }
    QCOMPARE(QColor(image.pixel(2, 2)).green(), 77);
    QVERIFY(image_from_rgba(nullptr).isNull());
  }

  void thumbnailRoles() {
    QtThumbnailsModel model;
    QCOMPARE(model.roleNames().value(QtThumbnailsModel::PageNumberRole), QByteArray("pageNumber"));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // The fields are image, page number 9 and the current flag; flipping only current must name
    // CurrentRole alone.
    ThumbnailRow row{nullptr, 9, false};
    model.reset({row});
    QVERIFY(model.data(model.index(0, 0), QtThumbnailsModel::ImageRole).value<QImage>().isNull());
    row.current = true;
    model.set_row(0, row);
    QCOMPARE(roles_of(changed, 0), QList<int>{QtThumbnailsModel::CurrentRole});
  }
};

QTEST_GUILESS_MAIN(QtModelsTest)
#include "qt_models_test.moc"
