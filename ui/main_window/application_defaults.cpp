#include "main_window/application_defaults.h"

#include <QFont>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace pagix {

void applyApplicationDefaults() {
  static bool applied = false;
  if (applied || !QGuiApplication::instance()) return;
  applied = true;

  // A QML Window passes no font down to its items, so the default size is set where
  // every text, control and toolkit dialog takes its font from.
  QFont font = QGuiApplication::font();
  font.setPixelSize(14);
  QGuiApplication::setFont(font);

  // The window speaks Korean whatever the system's language: the texts of Qt's own widgets
  // (the file dialog's labels and buttons, standard button texts) come from its Korean
  // catalogue. A catalogue that is not installed leaves them in English.
  auto* translator = new QTranslator(QGuiApplication::instance());
  if (translator->load(QStringLiteral("qtbase_ko"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QGuiApplication::installTranslator(translator);
  else
    delete translator;
}

}  // namespace pagix
