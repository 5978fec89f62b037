/*
 * Turns rendered RGBA page buffers into toolkit images that share the buffer, and serves page and
 * thumbnail rows to QML by role. The base model's set_row asks changed_roles here for the fields
 * that differ, so dataChanged names only those roles, and the base adds the image role itself only
 * when the picture changed.
 */
#include "app/qt_models.h"

#include <QVariantList>
#include <QVariantMap>
#include <cstdio>
#include <cstdlib>

namespace pagix::app {
namespace {

// Called by QImage once its last copy is gone: deletes the SharedPage copy that image_from_rgba
// put on the heap, giving up that hold on the buffer.
void release_shared_page(void* info) { delete static_cast<SharedPage*>(info); }

// Built anew on each read of the role; the row's current flag is exposed under the key active.
QVariantList highlight_list(const std::vector<HighlightRow>& highlights) {
  QVariantList list;
  list.reserve(static_cast<qsizetype>(highlights.size()));
  for (const HighlightRow& h : highlights) {
    list.push_back(QVariantMap{{QStringLiteral("x"), h.x},
                               {QStringLiteral("y"), h.y},
                               {QStringLiteral("width"), h.width},
                               {QStringLiteral("height"), h.height},
                               {QStringLiteral("active"), h.current}});
  }
  return list;
}

}  // namespace

QImage image_from_rgba(const SharedPage& page) {
  if (!page) return {};
  // Four bytes per RGBA pixel: a 100 by 50 page needs 20000 bytes, 5000 pixels, or the process
  // aborts below.
  const uint64_t pixels = page->pixels.size() / 4;
  // The width bound keeps the stride, width times 4, within the int the QImage constructor takes.
  if (pixels != static_cast<uint64_t>(page->width) * page->height || page->width > INT32_MAX / 4 ||
      page->height > INT32_MAX) {
    std::fputs("fatal: image buffer does not match its size\n", stderr);
    std::abort();
  }
  // Every page is drawn on opaque white, so straight and premultiplied alpha are the same;
  // this is the format the scene graph uploads without converting.
  return QImage(page->pixels.data(), static_cast<int>(page->width), static_cast<int>(page->height),
                static_cast<qsizetype>(page->width) * 4, QImage::Format_RGBA8888_Premultiplied,
                &release_shared_page, new SharedPage(page));
}

// ---- pages ------------------------------------------------------------------------------

QHash<int, QByteArray> QtPagesModel::roleNames() const {
  return {{PageNumberRole, "pageNumber"}, {XRole, "x"},         {YRole, "y"},
          {WidthRole, "width"},           {HeightRole, "height"}, {ImageRole, "image"},
          {LoadingRole, "loading"},       {CurrentRole, "current"}, {HighlightsRole, "highlights"}};
}

// A row outside the list or an unknown role gives an empty value.
QVariant QtPagesModel::data(const QModelIndex& index, int role) const {
  const Item* item = item_at(index);
  if (!item) return {};
  switch (role) {
    case PageNumberRole: return item->row.page_number;
    case XRole: return item->row.x;
    case YRole: return item->row.y;
    case WidthRole: return item->row.width;
    case HeightRole: return item->row.height;
    // The image cached when the row arrived, not converted again on each read.
    case ImageRole: return item->image;
    case LoadingRole: return item->row.loading;
    case CurrentRole: return item->row.current;
    case HighlightsRole: return highlight_list(item->row.highlights);
    default: return {};
  }
}

// The image role is left out: set_row adds it itself when the picture pointer changes.
void QtPagesModel::changed_roles(const PageRow& old_row, const PageRow& new_row, QList<int>& roles) const {
  if (new_row.loading != old_row.loading) roles << LoadingRole;
  if (new_row.current != old_row.current) roles << CurrentRole;
  if (new_row.highlights != old_row.highlights) roles << HighlightsRole;
  if (new_row.page_number != old_row.page_number) roles << PageNumberRole;
  if (new_row.x != old_row.x) roles << XRole;
  if (new_row.y != old_row.y) roles << YRole;
  if (new_row.width != old_row.width) roles << WidthRole;
  if (new_row.height != old_row.height) roles << HeightRole;
}

// ---- thumbnails ---------------------------------------------------------------------------

QHash<int, QByteArray> QtThumbnailsModel::roleNames() const {
  return {{ImageRole, "image"}, {PageNumberRole, "pageNumber"}, {CurrentRole, "current"}};
}

QVariant QtThumbnailsModel::data(const QModelIndex& index, int role) const {
  const Item* item = item_at(index);
  if (!item) return {};
  switch (role) {
    case ImageRole: return item->image;
    case PageNumberRole: return item->row.page_number;
    case CurrentRole: return item->row.current;
    default: return {};
  }
}

// Only these two fields are compared; a thumbnail row in which nothing else but another field
// changed announces no change.
void QtThumbnailsModel::changed_roles(const ThumbnailRow& old_row, const ThumbnailRow& new_row,
                                      QList<int>& roles) const {
  if (new_row.current != old_row.current) roles << CurrentRole;
  if (new_row.page_number != old_row.page_number) roles << PageNumberRole;
}

}  // namespace pagix::app
