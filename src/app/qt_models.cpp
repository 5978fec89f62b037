#include "app/qt_models.h"

#include <QVariantList>
#include <QVariantMap>
#include <cstdio>
#include <cstdlib>

namespace pagix::app {
namespace {

void release_shared_page(void* info) { delete static_cast<SharedPage*>(info); }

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
  const uint64_t pixels = page->pixels.size() / 4;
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

int QtPagesModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QHash<int, QByteArray> QtPagesModel::roleNames() const {
  return {{PageNumberRole, "pageNumber"}, {XRole, "x"},         {YRole, "y"},
          {WidthRole, "width"},           {HeightRole, "height"}, {ImageRole, "image"},
          {LoadingRole, "loading"},       {CurrentRole, "current"}, {HighlightsRole, "highlights"}};
}

QVariant QtPagesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || static_cast<std::size_t>(index.row()) >= items_.size()) return {};
  const Item& item = items_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case PageNumberRole: return item.row.page_number;
    case XRole: return item.row.x;
    case YRole: return item.row.y;
    case WidthRole: return item.row.width;
    case HeightRole: return item.row.height;
    case ImageRole: return item.image;
    case LoadingRole: return item.row.loading;
    case CurrentRole: return item.row.current;
    case HighlightsRole: return highlight_list(item.row.highlights);
    default: return {};
  }
}

void QtPagesModel::set_row(std::size_t index, PageRow row) {
  if (index >= items_.size()) return;
  Item& item = items_[index];
  QList<int> roles;
  if (row.image != item.row.image) {
    item.image = image_from_rgba(row.image);
    roles << ImageRole;
  }
  if (row.loading != item.row.loading) roles << LoadingRole;
  if (row.current != item.row.current) roles << CurrentRole;
  if (row.highlights != item.row.highlights) roles << HighlightsRole;
  if (row.page_number != item.row.page_number) roles << PageNumberRole;
  if (row.x != item.row.x) roles << XRole;
  if (row.y != item.row.y) roles << YRole;
  if (row.width != item.row.width) roles << WidthRole;
  if (row.height != item.row.height) roles << HeightRole;
  item.row = std::move(row);
  if (roles.isEmpty()) return;
  const QModelIndex changed = createIndex(static_cast<int>(index), 0);
  emit dataChanged(changed, changed, roles);
}

void QtPagesModel::reset(std::vector<PageRow> rows) {
  beginResetModel();
  items_.clear();
  items_.reserve(rows.size());
  for (PageRow& row : rows) {
    QImage image = image_from_rgba(row.image);
    items_.push_back({std::move(row), std::move(image)});
  }
  endResetModel();
}

// ---- thumbnails ---------------------------------------------------------------------------

int QtThumbnailsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QHash<int, QByteArray> QtThumbnailsModel::roleNames() const {
  return {{ImageRole, "image"}, {PageNumberRole, "pageNumber"}, {CurrentRole, "current"}};
}

QVariant QtThumbnailsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || static_cast<std::size_t>(index.row()) >= items_.size()) return {};
  const Item& item = items_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case ImageRole: return item.image;
    case PageNumberRole: return item.row.page_number;
    case CurrentRole: return item.row.current;
    default: return {};
  }
}

void QtThumbnailsModel::set_row(std::size_t index, ThumbnailRow row) {
  if (index >= items_.size()) return;
  Item& item = items_[index];
  QList<int> roles;
  if (row.image != item.row.image) {
    item.image = image_from_rgba(row.image);
    roles << ImageRole;
  }
  if (row.current != item.row.current) roles << CurrentRole;
  if (row.page_number != item.row.page_number) roles << PageNumberRole;
  item.row = std::move(row);
  if (roles.isEmpty()) return;
  const QModelIndex changed = createIndex(static_cast<int>(index), 0);
  emit dataChanged(changed, changed, roles);
}

void QtThumbnailsModel::reset(std::vector<ThumbnailRow> rows) {
  beginResetModel();
  items_.clear();
  items_.reserve(rows.size());
  for (ThumbnailRow& row : rows) {
    QImage image = image_from_rgba(row.image);
    items_.push_back({std::move(row), std::move(image)});
  }
  endResetModel();
}

}  // namespace pagix::app
