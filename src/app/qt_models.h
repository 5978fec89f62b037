#pragma once
// The window's `pages` and `thumbnails` list models. A changed row is announced with the
// roles that changed, so a highlight refresh never hands the page item a new image.

#include <QAbstractListModel>
#include <QImage>
#include <algorithm>
#include <functional>
#include <vector>

#include "app/app.h"

namespace pagix::app {

// The toolkit image of a rendered page. It wraps the shared buffer (kept alive by the image)
// instead of copying it; a buffer that does not match its size is an internal fault.
QImage image_from_rgba(const SharedPage& page);

// Rows that carry a rendered picture; the toolkit image is made once per new picture.
template <class Row>
class ImageRowModel : public QAbstractListModel, public RowModel<Row> {
 public:
  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
  }
  std::size_t size() const override { return items_.size(); }
  Row row(std::size_t index) const override { return items_.at(index).row; }

  // Runs after an image has left the model. QML keeps the copies its bindings read until its
  // next garbage collection, and each holds a page's whole buffer.
  void set_image_dropped(std::function<void()> callback) { image_dropped_ = std::move(callback); }

  void set_row(std::size_t index, Row row) override {
    if (index >= items_.size()) return;
    Item& item = items_[index];
    QList<int> roles;
    const bool dropped = row.image != item.row.image && item.row.image != nullptr;
    if (row.image != item.row.image) {
      item.image = image_from_rgba(row.image);
      roles << image_role();
    }
    changed_roles(item.row, row, roles);
    item.row = std::move(row);
    if (roles.isEmpty()) return;
    const QModelIndex changed = createIndex(static_cast<int>(index), 0);
    emit dataChanged(changed, changed, roles);
    if (dropped && image_dropped_) image_dropped_();
  }

  void reset(std::vector<Row> rows) override {
    const bool dropped = std::any_of(items_.begin(), items_.end(), [](const Item& i) { return i.row.image != nullptr; });
    beginResetModel();
    items_.clear();
    items_.reserve(rows.size());
    for (Row& row : rows) {
      QImage image = image_from_rgba(row.image);
      items_.push_back({std::move(row), std::move(image)});
    }
    endResetModel();
    if (dropped && image_dropped_) image_dropped_();
  }

 protected:
  struct Item {
    Row row;
    QImage image;
  };
  virtual int image_role() const = 0;
  // Adds the roles, other than the image, in which the two rows differ.
  virtual void changed_roles(const Row& old_row, const Row& new_row, QList<int>& roles) const = 0;
  const Item* item_at(const QModelIndex& index) const {
    if (!index.isValid() || index.row() < 0 || static_cast<std::size_t>(index.row()) >= items_.size()) return nullptr;
    return &items_[static_cast<std::size_t>(index.row())];
  }

 private:
  std::vector<Item> items_;
  std::function<void()> image_dropped_;
};

class QtPagesModel final : public ImageRowModel<PageRow> {
  Q_OBJECT
 public:
  enum Role {
    PageNumberRole = Qt::UserRole + 1,
    XRole,
    YRole,
    WidthRole,
    HeightRole,
    ImageRole,
    LoadingRole,
    CurrentRole,
    HighlightsRole,
  };
  using ImageRowModel::ImageRowModel;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 private:
  int image_role() const override { return ImageRole; }
  void changed_roles(const PageRow& old_row, const PageRow& new_row, QList<int>& roles) const override;
};

class QtThumbnailsModel final : public ImageRowModel<ThumbnailRow> {
  Q_OBJECT
 public:
  enum Role { ImageRole = Qt::UserRole + 1, PageNumberRole, CurrentRole };
  using ImageRowModel::ImageRowModel;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 private:
  int image_role() const override { return ImageRole; }
  void changed_roles(const ThumbnailRow& old_row, const ThumbnailRow& new_row, QList<int>& roles) const override;
};

}  // namespace pagix::app
