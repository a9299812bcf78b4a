/*
 * Lets a widget accept dropped files through an event filter, so the widget needs no subclass.
 * Drag events are accepted only for data that holds URLs or text; the drop itself turns that data
 * into paths and passes them to the handler synchronously.
 */
#include "desktop_app/widgets/file_drop.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace vidprune {
namespace {

bool takes(const QMimeData* data) { return data && (data->hasUrls() || data->hasText()); }

class FileDropFilter : public QObject {
 public:
  FileDropFilter(QWidget* target, PayloadSplitter split, DropHandler on_drop)
      : QObject(target), split_(split), on_drop_(std::move(on_drop)) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        // False leaves the event to the widget's own handling.
        if (!takes(drag->mimeData())) return false;
        drag->acceptProposedAction();
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!takes(drop->mimeData())) return false;
        drop->acceptProposedAction();
        on_drop_(paths_of(*drop->mimeData()));
        return true;
      }
      default:
        return false;
    }
  }

 private:
  std::vector<std::string> paths_of(const QMimeData& data) const {
    // URLs take precedence when the data offers both forms. Non-local URLs are skipped below, so
    // the handler can receive an empty list.
    if (!data.hasUrls()) return split_(data.text().toStdString());
    std::vector<std::string> paths;
    for (const QUrl& url : data.urls())
      if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
    return paths;
  }

  PayloadSplitter split_;
  DropHandler on_drop_;
};

}  // namespace

void accept_file_drops(QWidget* target, PayloadSplitter split, DropHandler on_drop) {
  target->setAcceptDrops(true);
  // The target owns the filter as its QObject parent, so both go together.
  target->installEventFilter(new FileDropFilter(target, split, std::move(on_drop)));
}

}  // namespace vidprune
