#include <QAbstractListModel>
#include <QAccessible>
#include <QColor>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QImage>
#include <QInputMethodEvent>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

#include "accessibility_probe.h"
#include "test_services.h"
#include "main_window/accessibility.h"
#include "main_window/application_defaults.h"

Q_IMPORT_QML_PLUGIN(PagixPlugin)

// Makes QImages for tests, as the controller hands them to the page and thumbnail items.
class TestImages : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  // One colour over the whole image.
  Q_INVOKABLE QImage solid(int width, int height, const QColor& color) const {
    QImage image(width, height, QImage::Format_RGBA8888);
    image.fill(color);
    return image;
  }

  // Left half `left`, right half `right` (the right half takes the odd column).
  Q_INVOKABLE QImage halves(int width, int height, const QColor& left, const QColor& right) const {
    QImage image(width, height, QImage::Format_RGBA8888);
    image.fill(right);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height, left);
    return image;
  }

  Q_INVOKABLE QImage null() const { return {}; }

  // A page-like picture for screenshots: a heading and lines of text. Besides the image it
  // gives, as fractions of the page, the box of every word "report" and of every line.
  Q_INVOKABLE QVariantMap page(int width, int height, int number) const {
    QImage image(width, height, QImage::Format_RGBA8888);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double unit = width / 100.0;
    QFont heading;
    heading.setPixelSize(int(unit * 4.2));
    painter.setFont(heading);
    painter.setPen(QColor(0x22, 0x2A, 0x33));
    painter.drawText(QPointF(unit * 9, unit * 14), QStringLiteral("Quarterly report — part %1").arg(number));
    QFont body;
    body.setPixelSize(int(unit * 2.4));
    painter.setFont(body);
    painter.setPen(QColor(0x44, 0x4C, 0x55));
    const QFontMetricsF metrics(body);
    const QStringList words = QStringLiteral(
        "The report covers the figures of the quarter in full detail with every region and each product line "
        "set out below so that the numbers can be read against the plan and the year before. Sales rose in the "
        "north while the south held steady; costs fell after the move to the new site and the margin widened "
        "for the third quarter in a row. Stock turned faster than planned and the cash position stayed strong")
                                  .split(' ');
    QVariantList hits, lines;
    double y = unit * 24;
    int next = number * 3;
    while (y < height - unit * 10) {
      double x = unit * 9;
      const double right = width - unit * 9;
      const double top = y - metrics.ascent();
      while (true) {
        const QString word = words[next % words.size()];
        const double w = metrics.horizontalAdvance(word);
        if (x + w > right) break;
        painter.drawText(QPointF(x, y), word);
        if (word == QLatin1String("report"))
          hits << QVariantMap{{"x", x / width}, {"y", top / height}, {"width", w / width},
                              {"height", metrics.height() / height}};
        x += w + metrics.horizontalAdvance(' ');
        ++next;
      }
      lines << QVariantMap{{"x", unit * 9 / width}, {"y", top / height},
                           {"width", (x - unit * 9 - metrics.horizontalAdvance(' ')) / width},
                           {"height", metrics.height() / height}};
      y += metrics.height() * 1.6;
      if (lines.size() % 7 == 0) y += metrics.height() * 1.4;
    }
    return {{"image", image}, {"hits", hits}, {"lines", lines}};
  }
};

// A list model like the controller's: rows of named roles, rows changed in place (every
// role announced) and resets of the whole model.
class TestRowsModel : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(int count READ count NOTIFY countChanged)
 public:
  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_.size(); }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    return rows_[index.row()].value(QString::fromUtf8(roleNames().value(role)));
  }
  QHash<int, QByteArray> roleNames() const override {
    QHash<int, QByteArray> names;
    int role = Qt::UserRole;
    for (const auto& name : roles_) names.insert(role++, name.toUtf8());
    return names;
  }
  int count() const { return rows_.size(); }

  // Replaces every row; the first reset fixes the roles.
  Q_INVOKABLE void reset(const QVariantList& rows) {
    beginResetModel();
    rows_.clear();
    for (const auto& row : rows) rows_.append(row.toMap());
    if (roles_.isEmpty() && !rows_.isEmpty()) roles_ = rows_.first().keys();
    endResetModel();
    emit countChanged();
  }
  // Rewrites one row in place, announcing every role as changed.
  Q_INVOKABLE void setRow(int row, const QVariantMap& values) {
    if (row < 0 || row >= rows_.size()) return;
    for (auto it = values.begin(); it != values.end(); ++it) rows_[row].insert(it.key(), it.value());
    emit dataChanged(index(row), index(row));
  }

 signals:
  void countChanged();

 private:
  QList<QVariantMap> rows_;
  QStringList roles_;
};

// What QML cannot do for itself in a test: hand an item text as an input method would in
// the middle of composing a syllable.
class InputMethodHelper : public QObject {
  Q_OBJECT
 public:
  Q_INVOKABLE void compose(QObject* target, const QString& preedit) {
    QInputMethodEvent event(preedit, {});
    QCoreApplication::sendEvent(target, &event);
  }
};

class Setup : public QObject {
  Q_OBJECT
 public slots:
  void applicationAvailable() {
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // The tests see the font and texts the users see.
    pagix::applyApplicationDefaults();
    // As the program does: before any QML engine exists.
    pagix::installAccessibilityFactory();
    AccessibilityProbe::activate();
    // Installed before any test runs, so no test can start a browser.
    urls_ = new UrlRecorder(this);
  }
  void cleanupTestCase() {
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
  }
  void qmlEngineAvailable(QQmlEngine* engine) {
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    qmlRegisterSingletonInstance("PagixTest", 1, 0, "AccessibilityProbe", &probe_);
    qmlRegisterSingletonInstance("PagixTest", 1, 0, "UrlRecorder", urls_);
    qmlRegisterSingletonInstance("PagixTest", 1, 0, "ClipboardProbe", &clipboard_);
    qmlRegisterSingletonType<TestImages>("PagixTest", 1, 0, "TestImages",
                                         [](QQmlEngine*, QJSEngine*) -> QObject* { return new TestImages; });
    qmlRegisterType<TestRowsModel>("PagixTest", 1, 0, "TestRowsModel");
    qmlRegisterSingletonInstance("PagixTest", 1, 0, "InputMethodHelper", &inputMethod_);
  }

 private:
  AccessibilityProbe probe_;
  ClipboardProbe clipboard_;
  UrlRecorder* urls_ = nullptr;
  InputMethodHelper inputMethod_;
};

QUICK_TEST_MAIN_WITH_SETUP(pagix_qml, Setup)

#include "qml_test_main.moc"
