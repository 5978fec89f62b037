#pragma once
// The window's `pages` and `thumbnails` list models. A changed row is announced with the
// roles that changed, so a highlight refresh never hands the page item a new image.

#include <QAbstractListModel>
#include <QImage>
#include <vector>

#include "app/app.h"

namespace pagix::app {

// The toolkit image of a rendered page. It wraps the shared buffer (kept alive by the image)
// instead of copying it; a buffer that does not match its size is an internal fault.
QImage image_from_rgba(const SharedPage& page);

class QtPagesModel final : public QAbstractListModel, public PagesModel {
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
  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  std::size_t size() const override { return items_.size(); }
  PageRow row(std::size_t index) const override { return items_.at(index).row; }
  void set_row(std::size_t index, PageRow row) override;
  void reset(std::vector<PageRow> rows) override;

 private:
  struct Item {
    PageRow row;
    QImage image;
  };
  std::vector<Item> items_;
};

class QtThumbnailsModel final : public QAbstractListModel, public ThumbnailsModel {
  Q_OBJECT
 public:
  enum Role { ImageRole = Qt::UserRole + 1, PageNumberRole, CurrentRole };
  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  std::size_t size() const override { return items_.size(); }
  ThumbnailRow row(std::size_t index) const override { return items_.at(index).row; }
  void set_row(std::size_t index, ThumbnailRow row) override;
  void reset(std::vector<ThumbnailRow> rows) override;

 private:
  struct Item {
    ThumbnailRow row;
    QImage image;
  };
  std::vector<Item> items_;
};

}  // namespace pagix::app
