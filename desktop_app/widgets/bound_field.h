#pragma once
// A bound field: an App value that a widget shows. Setting the field updates
// the widget at once; the user's edits in an entry or a check box update the
// field. Until a widget is bound, the field simply holds its value.
#include <QMetaObject>
#include <QObject>

#include <functional>
#include <string>
#include <utility>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace vidprune {

template <class T>
class Bound {
 public:
  explicit Bound(T initial = T{}) : value_(std::move(initial)) {}
  Bound(const Bound&) = delete;
  Bound& operator=(const Bound&) = delete;
  ~Bound() { QObject::disconnect(from_widget_); }

  const T& get() const { return value_; }

  void set(T value) {
    value_ = std::move(value);
    if (show_) show_(value_);
  }

  // For the bind() functions below: `show` puts a value into the widget, and
  // `from_widget` is the connection through which the widget calls take().
  void attach(std::function<void(const T&)> show, QMetaObject::Connection from_widget) {
    QObject::disconnect(from_widget_);
    show_ = std::move(show);
    from_widget_ = from_widget;
    show_(value_);
  }

  // A value the widget already shows (the user's edit).
  void take(T value) { value_ = std::move(value); }

 private:
  T value_;
  std::function<void(const T&)> show_;
  QMetaObject::Connection from_widget_;
};

void bind(Bound<std::string>& field, QLabel* label);  // shows only
void bind(Bound<std::string>& field, QLineEdit* entry);
void bind(Bound<bool>& field, QCheckBox* box);
// A read-only combo box: shows the field's text when it is one of the
// choices (none otherwise); a choice the user makes sets the field.
void bind(Bound<std::string>& field, QComboBox* box);

}  // namespace vidprune
