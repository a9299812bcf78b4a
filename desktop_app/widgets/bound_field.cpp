#include "desktop_app/widgets/bound_field.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace vidprune {

// The shows hold the widget weakly: a widget that is gone shows nothing.

void bind(Bound<std::string>& field, QLabel* label) {
  label->setTextFormat(Qt::PlainText);  // a file name is never markup
  field.attach(
      [w = QPointer<QLabel>(label)](const std::string& v) {
        if (w) w->setText(QString::fromStdString(v));
      },
      {});
}

void bind(Bound<std::string>& field, QLineEdit* entry) {
  field.attach(
      [w = QPointer<QLineEdit>(entry)](const std::string& v) {
        const QString text = QString::fromStdString(v);
        // setText moves the caret to the end; leave an equal text alone.
        if (w && w->text() != text) w->setText(text);
      },
      QObject::connect(entry, &QLineEdit::textChanged,
                       [&field](const QString& text) { field.take(text.toStdString()); }));
}

void bind(Bound<bool>& field, QCheckBox* box) {
  field.attach(
      [w = QPointer<QCheckBox>(box)](const bool& v) {
        if (w) w->setChecked(v);
      },
      QObject::connect(box, &QCheckBox::toggled, [&field](bool on) { field.take(on); }));
}

void bind(Bound<std::string>& field, QComboBox* box) {
  field.attach(
      [w = QPointer<QComboBox>(box)](const std::string& v) {
        if (w) w->setCurrentIndex(w->findText(QString::fromStdString(v)));
      },
      QObject::connect(box, &QComboBox::textActivated,
                       [&field](const QString& text) { field.take(text.toStdString()); }));
}

}  // namespace vidprune
