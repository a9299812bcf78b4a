#pragma once
// The small pieces the window's panels are made of: margins, titled groups,
// columns, list boxes and entries sized in characters.
#include <QMargins>

class QFont;
class QGroupBox;
class QLayout;
class QLineEdit;
class QListWidget;
class QVBoxLayout;

namespace vidprune {

// Around a panel's contents, and half of each gap between rows.
inline const QMargins STANDARD(8, 6, 8, 6);

// An entry as wide as `chars` average characters of its font; a stretchable
// one only at least that wide.
void set_width_chars(QLineEdit* entry, int chars, bool stretchable = false);

// The bold font of the video's name.
QFont header_font(QFont font);

QGroupBox* group(const char* title, QLayout* contents);
QVBoxLayout* column_layout(QMargins margins = {});

// A rule list: eight lines high, several lines selectable at once.
QListWidget* new_list_box();

}  // namespace vidprune
