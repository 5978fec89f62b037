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

class Setup : public QObject {
  Q_OBJECT
 public slots:
  void applicationAvailable() { QQuickStyle::setStyle(QStringLiteral("Basic")); }
  void qmlEngineAvailable(QQmlEngine* engine) {
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    qmlRegisterSingletonType<TestImages>("PagixTest", 1, 0, "TestImages",
                                         [](QQmlEngine*, QJSEngine*) -> QObject* { return new TestImages; });
  }
};

QUICK_TEST_MAIN_WITH_SETUP(pagix_qml, Setup)

#include "qml_test_main.moc"
