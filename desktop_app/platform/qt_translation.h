#pragma once
// Qt's own texts (message-box buttons, the file dialogs, an entry's context
// menu) in Simplified Chinese, as the rest of the program speaks.
#include <QLibraryInfo>
#include <QString>

class QCoreApplication;

namespace vidprune {

// Installs Qt's zh_CN translation from `folder`: where Qt keeps its
// translations (Debian's qt6-translations-l10n), or the translations folder
// deployed beside the program on Windows, which Qt then reports as its own.
// False when none is found there; Qt's texts then stay English.
bool install_qt_chinese(QCoreApplication& app,
                        const QString& folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath));

}  // namespace vidprune
