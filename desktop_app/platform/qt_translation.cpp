#include "desktop_app/platform/qt_translation.h"

#include <QCoreApplication>
#include <QTranslator>

namespace vidprune {

bool install_qt_chinese(QCoreApplication& app, const QString& folder) {
  auto* translator = new QTranslator(&app);
  // "qt" gathers the catalogues of every Qt module (qtbase_zh_CN and others).
  if (!translator->load("qt_zh_CN", folder) || !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return false;
  }
  return true;
}

}  // namespace vidprune
