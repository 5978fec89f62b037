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

  // The window speaks Korean whatever the system's language: Qt's own texts (button
  // texts of dialogs and the like) come from its Korean catalogues, the few texts that
  // those lack from ours. A catalogue that is not installed leaves its texts in English.
  const QString qtDirectory = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  const struct {
    const char* name;
    QString directory;
  } catalogues[] = {
      {"qtbase_ko", qtDirectory},
      {"qtdeclarative_ko", qtDirectory},
      {"pagix_ko", QStringLiteral(":/i18n")},
  };
  for (const auto& catalogue : catalogues) {
    auto* translator = new QTranslator(QGuiApplication::instance());
    if (translator->load(QString::fromLatin1(catalogue.name), catalogue.directory))
      QGuiApplication::installTranslator(translator);
    else
      delete translator;
  }
}

}  // namespace pagix
