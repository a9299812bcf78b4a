#pragma once
// Generated test videos and waiting for the preview that a load starts.
#include <QLabel>
#include <QtTest>

#include <string>

#include "desktop_app/app/app.h"

namespace vidprune::testing {

inline std::string fixture(const std::string& name) { return std::string(VIDPRUNE_FIXTURE_DIR) + "/" + name; }

// True once the latest preview request has shown its picture (the one
// before stays in view, marked busy, until then).
inline bool preview_shown(const App& app) {
  return !app.preview_label->pixmap().isNull() && app.preview->_last_im() && !app.preview->busy();
}

}  // namespace vidprune::testing

// Loads the file as the dialog would and waits for its first frame.
#define LOAD_AND_WAIT(app, path)                                   \
  do {                                                             \
    (app)->open_file_answer = (path);                              \
    (app)->add_one_file();                                         \
    QTRY_VERIFY_WITH_TIMEOUT(vidprune::testing::preview_shown(*(app)), 20000); \
  } while (0)
