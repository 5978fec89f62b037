// Opening a document as a desktop user does, on an X server (run under xvfb-run) with real
// pointer and key events from xdotool: the file-open dialog (a press beside it, Escape and
// 취소, what it lists and how, a double-click on a row) and the toolbar right after an open
// with the pointer resting over the document frame. With PAGIX_SCREENSHOT_DIR set it saves
// the dialog listing a folder, in the light and the dark theme.

#include <QAbstractProxyModel>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include "viewer_test_main.h"

#include <functional>

#include "app/controller.h"
#include "app/run_app.h"
#include "test_documents.h"
#include "x_input.h"

using pagix::app::Viewer;
using pagix::xinput::key_scope_has_focus;
using pagix::xinput::x_input_focus;
using pagix::xinput::xdotool;

namespace {

constexpr int WAIT_MS = 20000;

// xdotool's --sync waits for a motion, and there is none when the pointer is already there.
void move_pointer(QPoint global) {
  if (QCursor::pos() == global) return;
  xdotool({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())});
}

void click_at(QPoint global, int clicks = 1) {
  move_pointer(global);
  xdotool({"click", "--repeat", QString::number(clicks), "--delay", "80", "1"});
}

std::unique_ptr<Viewer> start(const std::optional<std::string>& path) {
  auto created = Viewer::create(path);
  if (auto* error = std::get_if<std::string>(&created)) qFatal("viewer: %s", error->c_str());
  return std::move(std::get<std::unique_ptr<Viewer>>(created));
}

QFileDialog* shown_dialog() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) return dialog;
  return nullptr;
}

QQuickItem* find_item(QQuickWindow& window, const QString& name) {
  const std::function<QQuickItem*(QQuickItem*)> search = [&](QQuickItem* item) -> QQuickItem* {
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
      if (QQuickItem* hit = search(child)) return hit;
    return nullptr;
  };
  return search(window.contentItem());
}

// A point of an item of the window, on the screen.
QPoint on_screen(QQuickItem& item, QPointF local) { return item.mapToGlobal(local).toPoint(); }
QPoint centre_of(QWidget& widget) { return widget.mapToGlobal(widget.rect().center()); }

bool korean(const QString& text) { return text.contains(QRegularExpression(QStringLiteral("[\\x{AC00}-\\x{D7A3}]"))); }

// The dialog's controls found by kind, as a user tells them apart.
QTreeView* file_list(QFileDialog& dialog) {
  for (QTreeView* view : dialog.findChildren<QTreeView*>())
    if (view->isVisible() && view->model() == dialog.proxyModel()) return view;
  return nullptr;
}
QComboBox* type_box(QFileDialog& dialog) {
  for (QComboBox* box : dialog.findChildren<QComboBox*>())
    if (box->findText(QStringLiteral("PDF 문서 (*.pdf)")) >= 0) return box;
  return nullptr;
}
QLineEdit* name_field(QFileDialog& dialog) {
  for (QLineEdit* field : dialog.findChildren<QLineEdit*>())
    if (field->isVisible() && !qobject_cast<QComboBox*>(field->parentWidget())) return field;
  return nullptr;
}
QPushButton* button(QFileDialog& dialog, const QString& text) {
  for (QPushButton* push : dialog.findChildren<QPushButton*>())
    if (push->isVisible() && push->text().remove('&').startsWith(text)) return push;
  return nullptr;
}

// The names of the listed rows under the folder, as the list shows them, top to bottom.
QStringList listed(QFileDialog& dialog, QTreeView& view) {
  QStringList names;
  const QModelIndex root = view.rootIndex();
  for (int row = 0; row < dialog.proxyModel()->rowCount(root); ++row)
    names << dialog.proxyModel()->index(row, 0, root).data().toString();
  return names;
}

QString cell(QFileDialog& dialog, QTreeView& view, const QString& name, int column) {
  const QModelIndex root = view.rootIndex();
  for (int row = 0; row < dialog.proxyModel()->rowCount(root); ++row)
    if (dialog.proxyModel()->index(row, 0, root).data().toString() == name)
      return dialog.proxyModel()->index(row, column, root).data().toString();
  return {};
}

}  // namespace

class OpenEndToEndTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir;
  QString folder;
  QString sample;

  void shoot(QWidget& dialog, const QString& name) {
    const QString out = qEnvironmentVariable("PAGIX_SCREENSHOT_DIR");
    if (out.isEmpty()) return;
    QVERIFY(dialog.screen()->grabWindow(0).save(QDir(out).filePath(name)));
  }

  // A fresh viewer on the screen's top-left corner, with the keyboard's focus.
  std::unique_ptr<Viewer> shown_viewer(const std::optional<std::string>& path = std::nullopt) {
    auto viewer = start(path);
    QQuickWindow& window = viewer->window();
    window.setPosition(0, 0);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return nullptr;
    xdotool({"windowfocus", "--sync", QString::number(window.winId())});
    if (!QTest::qWaitFor([&] { return window.isActive(); }, WAIT_MS)) return nullptr;
    return viewer;
  }

  // Control+O, as typed into the window.
  QFileDialog* open_dialog() {
    xdotool({"key", "ctrl+o"});
    if (!QTest::qWaitFor([] { return shown_dialog() && shown_dialog()->isActiveWindow(); }, WAIT_MS)) return nullptr;
    return shown_dialog();
  }

 private slots:
  void initTestCase() {
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY(dir.isValid());
    folder = dir.filePath(QStringLiteral("documents"));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/zz 하위 폴더")));
    sample = folder + QStringLiteral("/B.PDF");
    QVERIFY(pagix::testdocs::write_sample_pdf(QFile::encodeName(sample).toStdString()));
    QVERIFY(QFile::copy(sample, folder + QStringLiteral("/a.pdf")));
    const struct {
      const char* name;
      int bytes;
    } others[] = {{"c.Pdf", 512}, {"d.txt", 10}};
    for (const auto& other : others) {
      QFile out(folder + '/' + QString::fromLatin1(other.name));
      QVERIFY(out.open(QIODevice::WriteOnly));
      out.write(QByteArray(other.bytes, 'x'));
    }
    QFile file(folder + QStringLiteral("/c.Pdf"));
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime(QDate(2026, 12, 15), QTime(19, 32, 53)), QFileDevice::FileModificationTime));
  }

  // A press beside the dialog reaches nothing and leaves the dialog up; Escape, wherever the
  // dialog's focus is, and 취소 end it without opening anything, and the keys are the
  // window's again.
  void dialogHoldsTheWindowUntilCancelled_data() {
    QTest::addColumn<QString>("focus");
    QTest::newRow("escape in the list") << "list";
    QTest::newRow("escape in the name field") << "name";
    QTest::newRow("escape in the type box") << "type";
    QTest::newRow("취소") << "cancel";
  }

  void dialogHoldsTheWindowUntilCancelled() {
    QFETCH(QString, focus);
    auto viewer = shown_viewer();
    QVERIFY(viewer);
    QQuickWindow& window = viewer->window();
    const QString status = window.property("statusText").toString();
    QFileDialog* dialog = open_dialog();
    QVERIFY(dialog);
    // Qt's dialog opens where the last one was (its settings keep that from one dialog to the
    // next); in the test's folder no name begins with the key typed below, so no completion list
    // comes up to take the Escape meant for the dialog.
    dialog->setDirectory(folder);
    QVERIFY(window.property("fileDialogVisible").toBool());

    // A press on the rail's theme toggle, then a key the dialog's name field shows: once the
    // key has arrived, the press before it has been dealt with.
    QQuickItem* toggle = find_item(window, QStringLiteral("themeToggleButton"));
    QVERIFY(toggle);
    QLineEdit* field = name_field(*dialog);
    QVERIFY(field);
    click_at(on_screen(*toggle, {toggle->width() / 2, toggle->height() / 2}));
    xdotool({"key", "q"});
    QTRY_COMPARE_WITH_TIMEOUT(field->text(), QStringLiteral("q"), WAIT_MS);
    QCOMPARE(window.property("darkMode").toBool(), false);
    QCOMPARE(shown_dialog(), dialog);

    if (focus == "cancel") {
      QPushButton* cancel = button(*dialog, QStringLiteral("취소"));
      QVERIFY(cancel);
      click_at(centre_of(*cancel));
    } else {
      QWidget* target = focus == "list" ? static_cast<QWidget*>(file_list(*dialog))
                        : focus == "name" ? static_cast<QWidget*>(field)
                                          : static_cast<QWidget*>(type_box(*dialog));
      QVERIFY(target);
      target->setFocus(Qt::TabFocusReason);
      QTRY_VERIFY(target->hasFocus());
      // The press beside the dialog may have the server's focus pass through the window behind it
      // and back; the Escape must go to the dialog, as a user's would once it is back.
      QTRY_COMPARE_WITH_TIMEOUT(x_input_focus(), dialog->windowHandle()->winId(), WAIT_MS);
      xdotool({"key", "Escape"});
    }
    QTRY_VERIFY_WITH_TIMEOUT(!shown_dialog(), WAIT_MS);
    QTRY_COMPARE_WITH_TIMEOUT(window.property("fileDialogVisible").toBool(), false, WAIT_MS);
    QTRY_VERIFY_WITH_TIMEOUT(window.isActive(), WAIT_MS);
    QTRY_VERIFY_WITH_TIMEOUT(key_scope_has_focus(window), WAIT_MS);
    QCOMPARE(window.property("hasDocument").toBool(), false);
    QCOMPARE(window.property("busy").toBool(), false);
    QCOMPARE(window.property("statusText").toString(), status);
    // The shortcuts work again: Control+O brings the dialog back.
    QVERIFY(open_dialog());
    xdotool({"key", "Escape"});
    QTRY_VERIFY_WITH_TIMEOUT(!shown_dialog(), WAIT_MS);
  }

  // The folder lists its sub-folder first, then the PDFs in any
  // letter case and nothing else, with sizes, kinds and dates in Korean; every text and every
  // control's accessible name is Korean. A double-click on a row that lies over the document
  // frame's lower edge opens that file, and the toolbar shows at once, the pointer unmoved.
  void dialogListsPdfsInKoreanAndOpensTheDoubleClickedRow_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }

  void dialogListsPdfsInKoreanAndOpensTheDoubleClickedRow() {
    QFETCH(bool, dark);
    auto viewer = shown_viewer();
    QVERIFY(viewer);
    QQuickWindow& window = viewer->window();
    if (dark) {
      QMetaObject::invokeMethod(&window, "toggleTheme");
      QTRY_VERIFY_WITH_TIMEOUT(window.property("darkMode").toBool(), WAIT_MS);
    }
    QFileDialog* dialog = open_dialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("열기"));
    QLineEdit* field = name_field(*dialog);
    QVERIFY(field);
    QTRY_VERIFY_WITH_TIMEOUT(field->hasFocus(), WAIT_MS);
    // Set, not typed: a path typed into the name field leaves its completion list to come up
    // whenever the folder has loaded, and an open list takes the first click of the double-click.
    dialog->setDirectory(folder);
    QTreeView* view = file_list(*dialog);
    QVERIFY(view);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->directory().absolutePath(), folder, WAIT_MS);
    const QStringList expected{QStringLiteral("zz 하위 폴더"), QStringLiteral("a.pdf"), QStringLiteral("B.PDF"),
                               QStringLiteral("c.Pdf")};
    QTRY_COMPARE_WITH_TIMEOUT(listed(*dialog, *view), expected, WAIT_MS);

    QCOMPARE(cell(*dialog, *view, QStringLiteral("c.Pdf"), 1), QStringLiteral("512 바이트"));
    QCOMPARE(cell(*dialog, *view, QStringLiteral("c.Pdf"), 2), QStringLiteral("PDF 파일"));
    QCOMPARE(cell(*dialog, *view, QStringLiteral("c.Pdf"), 3), QStringLiteral("26. 12. 15. 오후 7:32"));
    QCOMPARE(cell(*dialog, *view, QStringLiteral("zz 하위 폴더"), 1), QString());
    QCOMPARE(cell(*dialog, *view, QStringLiteral("zz 하위 폴더"), 2), QStringLiteral("폴더"));
    for (int column = 0; column < 4; ++column) {
      const QString header = dialog->proxyModel()->headerData(column, Qt::Horizontal).toString();
      QVERIFY2(korean(header), qPrintable(header));
    }
    for (QLabel* label : dialog->findChildren<QLabel*>())
      if (label->isVisible() && !label->text().isEmpty()) QVERIFY2(korean(label->text()), qPrintable(label->text()));
    for (QAbstractButton* push : dialog->findChildren<QAbstractButton*>())
      if (push->isVisible() && !push->text().isEmpty()) QVERIFY2(korean(push->text()), qPrintable(push->text()));

    // What a screen reader meets: the dialog and every control it can reach are named in Korean.
    QAccessibleInterface* top = QAccessible::queryAccessibleInterface(dialog);
    QVERIFY(top);
    QCOMPARE(top->text(QAccessible::Name), QStringLiteral("열기"));
    int controls = 0;
    const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
      for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        if (!child) continue;
        const QAccessible::State state = child->state();
        const QAccessible::Role role = child->role();
        const bool control = state.focusable && !state.invisible && !state.offscreen && role != QAccessible::Cell &&
                             role != QAccessible::ListItem && role != QAccessible::TreeItem && role != QAccessible::Row;
        if (control) {
          ++controls;
          const QString name = child->text(QAccessible::Name);
          QVERIFY2(korean(name) || role == QAccessible::ComboBox,
                   qPrintable(QStringLiteral("role %1 named \"%2\"").arg(int(role)).arg(name)));
        }
        walk(child);
      }
    };
    walk(top);
    QVERIFY2(controls >= 10, qPrintable(QString::number(controls)));
    // The name field's completions may still be up: Escape closes them, and them alone.
    if (QApplication::activePopupWidget()) {
      xdotool({"key", "Escape"});
      QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activePopupWidget(), WAIT_MS);
      QCOMPARE(shown_dialog(), dialog);
    }
    shoot(*dialog, dark ? "dialog-dark.png" : "dialog-light.png");

    // The row of "B.PDF" is brought over the bottom of the document frame, where the toolbar
    // appears, and double-clicked there.
    QQuickItem* frame = find_item(window, QStringLiteral("documentFrame"));
    QVERIFY(frame);
    const QPoint target = on_screen(*frame, {frame->width() / 2, frame->height() - 40});
    QModelIndex row;
    for (int i = 0; i < dialog->proxyModel()->rowCount(view->rootIndex()); ++i)
      if (dialog->proxyModel()->index(i, 0, view->rootIndex()).data().toString() == QStringLiteral("B.PDF"))
        row = dialog->proxyModel()->index(i, 0, view->rootIndex());
    QVERIFY(row.isValid());
    const QRect rect = view->visualRect(row);
    const QPoint rowPoint = view->viewport()->mapToGlobal(QPoint(rect.left() + 20, rect.center().y()));
    dialog->move(dialog->pos() + (target - rowPoint));
    // The X server's view of where the dialog now lies: its old place did not reach so low.
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::topLevelAt(target), dialog->windowHandle(), WAIT_MS);
    click_at(target, 2);
    QTRY_VERIFY_WITH_TIMEOUT(!shown_dialog(), WAIT_MS);
    QTRY_VERIFY_WITH_TIMEOUT(window.property("hasDocument").toBool(), WAIT_MS);
    QCOMPARE(window.property("documentTitle").toString(), QStringLiteral("B.PDF"));
    QCOMPARE(QCursor::pos(), target);
    QVERIFY(window.property("toolbarVisible").toBool());
    QVERIFY(!window.property("toolbarHideTimerRunning").toBool());
    QTRY_VERIFY_WITH_TIMEOUT(key_scope_has_focus(window), WAIT_MS);
  }

  // Started on a document with the pointer already resting where the window will lie: the
  // toolbar shows at once when the pointer rests over the frame's lower edge, and not when it
  // rests elsewhere.
  void toolbarAfterAStartUnderARestingPointer_data() {
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("shown");
    // The document opened before the window is first on screen, where the pointer's place
    // cannot be read yet: it is read once the window is exposed.
    QTest::addColumn<bool>("openedFirst");
    QTest::newRow("over the frame's lower edge") << "frame" << true << false;
    QTest::newRow("over the frame's lower edge, opened before shown") << "frame" << true << true;
    QTest::newRow("over the frame's middle") << "middle" << false << false;
    QTest::newRow("over the rail") << "rail" << false << false;
  }

  void toolbarAfterAStartUnderARestingPointer() {
    QFETCH(QString, place);
    QFETCH(bool, shown);
    QFETCH(bool, openedFirst);
    const QString file = dir.filePath(QStringLiteral("start.pdf"));
    if (!QFile::exists(file)) QVERIFY(QFile::copy(sample, file));
    auto viewer = start(QFile::encodeName(file).toStdString());
    QQuickWindow& window = viewer->window();
    window.setPosition(0, 0);
    QQuickItem* frame = find_item(window, QStringLiteral("documentFrame"));
    QVERIFY(frame);
    // Where the frame will be once the window is shown at the corner.
    const QPointF corner = frame->mapToScene({0, 0});
    const QPointF local = place == "frame"    ? QPointF(frame->width() / 2, frame->height() - 40)
                          : place == "middle" ? QPointF(frame->width() / 2, frame->height() / 2)
                                              : QPointF(-40, frame->height() - 40);
    move_pointer((corner + local).toPoint());
    if (openedFirst) QTRY_VERIFY_WITH_TIMEOUT(window.property("hasDocument").toBool(), WAIT_MS);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY_WITH_TIMEOUT(window.property("hasDocument").toBool(), WAIT_MS);
    // The place is read once the window is exposed, a turn of the event loop after it.
    QTRY_COMPARE_WITH_TIMEOUT(window.property("toolbarVisible").toBool(), shown, WAIT_MS);
    QCOMPARE(window.property("pointerNearToolbar").toBool(), shown);
  }
};

PAGIX_VIEWER_TEST_MAIN(OpenEndToEndTest)
#include "open_end_to_end_test.moc"
