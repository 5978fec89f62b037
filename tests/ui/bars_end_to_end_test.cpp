// The real window, controller, worker and engine on an X server (run under xvfb-run), driven
// with real key events from xdotool: page down, Control+F, typing, Enter, Escape, F6, Tab,
// Escape again, page up and Enter on a button that it disables, checking the window's state after each. With PAGIX_SCREENSHOT_DIR set
// it also saves the toolbar revealed over a page and the search bar with its result.

#include <QDir>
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
#include "x_input.h"

using pagix::app::Viewer;
using pagix::xinput::key_scope_has_focus;
using pagix::xinput::xdotool;

namespace {

constexpr int WAIT_MS = 20000;

// Whether the window's focused item is the named item or lies inside it.
bool focusInside(QQuickWindow& window, const char* objectName) {
  for (QQuickItem* item = window.activeFocusItem(); item; item = item->parentItem())
    if (item->objectName() == QLatin1String(objectName)) return true;
  return false;
}

}  // namespace

class BarsEndToEndTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir;
  QString sample;

  void shoot(QQuickWindow& window, const QString& name) {
    const QString folder = qEnvironmentVariable("PAGIX_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    QVERIFY(window.grabWindow().save(QDir(folder).filePath(name)));
  }

 private slots:
  void initTestCase() {
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY(dir.isValid());
    sample = dir.filePath(QStringLiteral("sample.pdf"));
    QVERIFY(pagix::testdocs::write_sample_pdf(sample.toStdString()));
  }

  void keysDriveTheViewer_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }

  void keysDriveTheViewer() {
    QFETCH(bool, dark);
    auto created = Viewer::create(sample.toStdString());
    QVERIFY(std::holds_alternative<std::unique_ptr<Viewer>>(created));
    auto viewer = std::move(std::get<std::unique_ptr<Viewer>>(created));
    QQuickWindow& window = viewer->window();
    if (dark) QMetaObject::invokeMethod(&window, "toggleTheme");
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY_WITH_TIMEOUT(window.property("hasDocument").toBool(), WAIT_MS);
    QTRY_COMPARE_WITH_TIMEOUT(window.property("busy").toBool(), false, WAIT_MS);
    QTRY_COMPARE_WITH_TIMEOUT(window.property("darkMode").toBool(), dark, WAIT_MS);
    QCOMPARE(window.property("currentPage").toInt(), 1);
    xdotool({"windowfocus", "--sync", QString::number(window.winId())});
    QTRY_VERIFY_WITH_TIMEOUT(window.isActive(), WAIT_MS);
    QVERIFY(key_scope_has_focus(window));

    // Page Down turns the page.
    xdotool({"key", "Next"});
    QTRY_COMPARE_WITH_TIMEOUT(window.property("currentPage").toInt(), 2, WAIT_MS);

    // Control+F opens the bar with the caret in its field; typing fills it.
    xdotool({"key", "ctrl+f"});
    QTRY_VERIFY_WITH_TIMEOUT(window.property("searchVisible").toBool(), WAIT_MS);
    QTRY_VERIFY_WITH_TIMEOUT(focusInside(window, "searchField"), WAIT_MS);
    xdotool({"type", "--delay", "30", "again"});
    QTRY_COMPARE_WITH_TIMEOUT(window.activeFocusItem()->property("text").toString(), QStringLiteral("again"), WAIT_MS);

    // Enter searches: the one hit is on page 4, and the field keeps the query and the focus.
    xdotool({"key", "Return"});
    QTRY_COMPARE_WITH_TIMEOUT(window.property("searchStatus").toString(), QStringLiteral("1 / 1"), WAIT_MS);
    QTRY_COMPARE_WITH_TIMEOUT(window.property("currentPage").toInt(), 4, WAIT_MS);
    QCOMPARE(window.property("searchQuery").toString(), QStringLiteral("again"));
    QVERIFY(focusInside(window, "searchField"));
    QTRY_COMPARE_WITH_TIMEOUT(window.property("busy").toBool(), false, WAIT_MS);
    shoot(window, dark ? "search-results-dark.png" : "search-results-light.png");

    // Page keys belong to the field while it has the caret: the key typed after Page Up
    // arrives in the field, and by then Page Up has turned nothing.
    xdotool({"key", "Prior", "exclam"});
    QTRY_COMPARE_WITH_TIMEOUT(window.activeFocusItem()->property("text").toString(), QStringLiteral("again!"), WAIT_MS);
    QCOMPARE(window.property("currentPage").toInt(), 4);
    xdotool({"key", "BackSpace"});
    QTRY_COMPARE_WITH_TIMEOUT(window.activeFocusItem()->property("text").toString(), QStringLiteral("again"), WAIT_MS);

    // Escape closes the bar and takes the focus home.
    xdotool({"key", "Escape"});
    QTRY_COMPARE_WITH_TIMEOUT(window.property("searchVisible").toBool(), false, WAIT_MS);
    QVERIFY(key_scope_has_focus(window));

    // F6 reveals the toolbar with the keyboard on its first button; it stays while there.
    xdotool({"key", "F6"});
    QTRY_VERIFY_WITH_TIMEOUT(window.property("toolbarVisible").toBool(), WAIT_MS);
    QVERIFY(focusInside(window, "openFileButton"));
    QVERIFY(window.property("toolbarInUse").toBool());
    QTRY_COMPARE_WITH_TIMEOUT(window.property("busy").toBool(), false, WAIT_MS);
    shoot(window, dark ? "toolbar-revealed-dark.png" : "toolbar-revealed-light.png");
    // Tab moves along it; Escape hides it and the focus goes home.
    xdotool({"key", "Tab"});
    QTRY_VERIFY_WITH_TIMEOUT(focusInside(window, "previousPageButton"), WAIT_MS);
    xdotool({"key", "Escape"});
    QTRY_COMPARE_WITH_TIMEOUT(window.property("toolbarRevealed").toBool(), false, WAIT_MS);
    QVERIFY(key_scope_has_focus(window));
    QVERIFY(!window.property("toolbarVisible").toBool());

    // From home the page keys work again.
    xdotool({"key", "Prior"});
    QTRY_COMPARE_WITH_TIMEOUT(window.property("currentPage").toInt(), 3, WAIT_MS);

    // Enter on "다음 페이지" turns to the last page, which disables the button: the focus
    // goes home and the shortcuts still work.
    xdotool({"key", "F6", "Tab", "Tab", "Tab"});
    QTRY_VERIFY_WITH_TIMEOUT(focusInside(window, "nextPageButton"), WAIT_MS);
    xdotool({"key", "Return"});
    QTRY_COMPARE_WITH_TIMEOUT(window.property("currentPage").toInt(), 4, WAIT_MS);
    QTRY_VERIFY_WITH_TIMEOUT(key_scope_has_focus(window), WAIT_MS);
    xdotool({"key", "Prior"});
    QTRY_COMPARE_WITH_TIMEOUT(window.property("currentPage").toInt(), 3, WAIT_MS);

    // Control+F again: the bar comes back with the query the user typed.
    xdotool({"key", "ctrl+f"});
    QTRY_VERIFY_WITH_TIMEOUT(focusInside(window, "searchField"), WAIT_MS);
    QCOMPARE(window.activeFocusItem()->property("text").toString(), QStringLiteral("again"));

    window.close();
    viewer->shut_down();
    viewer.reset();
  }
};

PAGIX_VIEWER_TEST_MAIN(BarsEndToEndTest)
#include "bars_end_to_end_test.moc"
