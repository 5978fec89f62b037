#include <QAbstractListModel>
#include <QAccessible>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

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

// What an accessibility client sees of an item, through Qt's accessibility interface.
class TestAccessibility : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  Q_INVOKABLE QString name(QObject* item) const {
    auto* iface = QAccessible::queryAccessibleInterface(item);
    return iface ? iface->text(QAccessible::Name) : QString();
  }
  Q_INVOKABLE int role(QObject* item) const {
    auto* iface = QAccessible::queryAccessibleInterface(item);
    return iface ? int(iface->role()) : -1;
  }
  Q_INVOKABLE QStringList actions(QObject* item) const {
    auto* iface = QAccessible::queryAccessibleInterface(item);
    return iface && iface->actionInterface() ? iface->actionInterface()->actionNames() : QStringList();
  }
  // Runs the default action, as a screen reader's "activate" does.
  Q_INVOKABLE bool press(QObject* item) const {
    auto* iface = QAccessible::queryAccessibleInterface(item);
    if (!iface || !iface->actionInterface()) return false;
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    return true;
  }
};

class Setup : public QObject {
  Q_OBJECT
 public slots:
  void applicationAvailable() { QQuickStyle::setStyle(QStringLiteral("Basic")); }
  void qmlEngineAvailable(QQmlEngine* engine) {
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    qmlRegisterSingletonType<TestImages>("PagixTest", 1, 0, "TestImages",
                                         [](QQmlEngine*, QJSEngine*) -> QObject* { return new TestImages; });
    qmlRegisterSingletonType<TestAccessibility>(
        "PagixTest", 1, 0, "TestAccessibility", [](QQmlEngine*, QJSEngine*) -> QObject* { return new TestAccessibility; });
    qmlRegisterType<TestRowsModel>("PagixTest", 1, 0, "TestRowsModel");
  }
};

QUICK_TEST_MAIN_WITH_SETUP(pagix_qml, Setup)

#include "qml_test_main.moc"
