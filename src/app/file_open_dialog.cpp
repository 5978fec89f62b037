#include "app/file_open_dialog.h"

#include <QApplication>
#include <QColor>
#include <QCompleter>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QLocale>
#include <QPalette>
#include <QTreeView>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace pagix::app {

namespace {

// The columns of Qt's file system model, which the dialog's detail view shows.
constexpr int SIZE_COLUMN = 1;
constexpr int KIND_COLUMN = 2;
constexpr int DATE_COLUMN = 3;

constexpr int DIALOG_WIDTH = 780;
constexpr int DIALOG_HEIGHT = 500;

// The file system model writes sizes and dates in the system's locale and kinds in English
// (Qt's Korean catalogue has no "Folder" of its own); the window speaks Korean whatever the
// system's language, so the listing does too.
class KoreanListing final : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files || index.column() < SIZE_COLUMN || index.column() > DATE_COLUMN)
      return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    const QLocale korean(QLocale::Korean, QLocale::SouthKorea);
    const bool folder = files->isDir(source);
    switch (index.column()) {
      case SIZE_COLUMN: return folder ? QString() : korean.formattedDataSize(files->size(source));
      case KIND_COLUMN: {
        if (folder) return QStringLiteral("폴더");
        const QString suffix = files->fileInfo(source).suffix();
        return suffix.isEmpty() ? QStringLiteral("파일") : QStringLiteral("%1 파일").arg(suffix.toUpper());
      }
      default: return korean.toString(files->lastModified(source), QLocale::ShortFormat);
    }
  }
};

// The dialog follows the window's theme: its colours are the ones the window's own
// standard controls take (the palette of the main window's root).
QPalette palette_of(const QWindow& owner) {
  const auto* colours = owner.property("palette").value<QObject*>();
  const auto colour = [&](const char* role, const QColor& fallback) {
    const QColor value = colours ? colours->property(role).value<QColor>() : QColor();
    return value.isValid() ? value : fallback;
  };
  const QPalette base = QApplication::palette();
  const QColor window = colour("window", base.color(QPalette::Window));
  const QColor field = colour("base", base.color(QPalette::Base));
  const QColor text = colour("text", base.color(QPalette::Text));
  // The remaining roles (bevels, shadows) are worked out from the field and window colours.
  QPalette palette(field, window);
  palette.setColor(QPalette::WindowText, colour("windowText", text));
  palette.setColor(QPalette::Base, field);
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::ButtonText, text);
  palette.setColor(QPalette::AlternateBase, window);
  palette.setColor(QPalette::Highlight, colour("highlight", base.color(QPalette::Highlight)));
  palette.setColor(QPalette::HighlightedText, colour("highlightedText", base.color(QPalette::HighlightedText)));
  palette.setColor(QPalette::PlaceholderText, colour("placeholderText", base.color(QPalette::PlaceholderText)));
  palette.setColor(QPalette::Mid, colour("mid", base.color(QPalette::Mid)));
  QColor faded = text;
  faded.setAlphaF(0.45f);
  for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(QPalette::Disabled, role, faded);
  return palette;
}

}  // namespace

QFileDialog* make_file_open_dialog(QWindow& owner) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
  auto* dialog = new QFileDialog;
  // Qt's own widgets everywhere: a desktop's dialog would match "*.pdf" letter by letter,
  // speak the desktop's language and take none of the settings below.
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  // The file system model matches name patterns blind to case unless told otherwise, so
  // "a.PDF" is listed as "a.pdf" is.
  dialog->setNameFilter(QStringLiteral("PDF 문서 (*.pdf)"));
  dialog->setViewMode(QFileDialog::Detail);
  dialog->setProxyModel(new KoreanListing(dialog));
  // The detail list gives the name what the other columns leave, and they show in full.
  for (QTreeView* view : dialog->findChildren<QTreeView*>()) {
    if (view->model() != dialog->proxyModel()) continue;
    QHeaderView* header = view->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = SIZE_COLUMN; column <= DATE_COLUMN; ++column)
      header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  }
  const QPalette palette = palette_of(owner);
  dialog->setPalette(palette);
  // The name field's completions are a window of their own, which takes no palette from it.
  for (QLineEdit* field : dialog->findChildren<QLineEdit*>())
    if (QCompleter* completer = field->completer(); completer && completer->popup()) completer->popup()->setPalette(palette);
  // Above the main window and blocking it: a press beside the dialog reaches nothing, and
  // only Escape or 취소 ends it without a choice.
  dialog->setWindowModality(Qt::ApplicationModal);
  dialog->winId();
  if (QWindow* handle = dialog->windowHandle()) handle->setTransientParent(&owner);
  // Wide enough for the four columns, never wider than the window it covers.
  const QRect frame = owner.geometry();
  dialog->resize(std::min(DIALOG_WIDTH, frame.width() - 40), std::min(DIALOG_HEIGHT, frame.height() - 40));
  dialog->move(frame.center() - dialog->rect().center());
  return dialog;
}

}  // namespace pagix::app
