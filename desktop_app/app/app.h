#pragma once
// App: the main window and the holder of all application state. One per
// process. Its operations are split by concern over app_*.cpp.
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop_app/widgets/bound_field.h"
#include "desktop_app/app/run_controls.h"
#include "desktop_app/app/ui_action.h"
#include "desktop_app/app/ui_poster.h"
#include "edit_engine/rules/time_ranges.h"
#include "media_tools/ffmpeg/ffmpeg_runner.h"
#include "preview/frame_cache.h"
#include "preview/image/image.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTimer;

namespace vidprune {

class PreviewBox;
class SecondsSlider;
class TaskTable;
struct BatchLink;

// Qt's drag-and-drop is always there; a dropped list of files comes as URIs.
inline constexpr bool _HAS_DND = true;
inline constexpr const char* DND_FILES = "text/uri-list";

inline constexpr const char* APP_TITLE = "视频删帧/删段工具  https://github.com/vidprune/vidprune";

// working_dir joined with "output_edit" (no separator added when it already
// ends with one, as a drive's root folder does).
std::string default_out_dir(std::string_view working_dir);

class App : public QMainWindow {
 public:
  App();

  void _init_dpi_awareness();
  void _set_processing_state(bool running);

  // The rule lists.
  void add_point();
  void add_point_from_preview();
  void del_point();
  void _refresh_points_box();
  void add_range();
  void set_range_start_from_preview();
  void set_range_end_from_preview();
  void del_range();
  void _refresh_ranges_box();
  void clear_rules();

  // Loading a video and the output folder (app_loading.cpp).
  void add_one_file();
  void _on_drop_video(const std::vector<std::string>& paths);
  void _on_drop_outdir(const std::vector<std::string>& paths);
  // A drop's payload text, a Tcl list, as its items.
  static std::vector<std::string> _split_drop_paths(std::string_view payload);
  void _set_current_file(const std::string& path);
  void choose_out();
  void open_output_folder();

  // Preview positioning (app_preview.cpp). A NaN t_override means none.
  void refresh_preview(bool update_slider = true, std::optional<double> t_override = std::nullopt);
  void on_slider(double seconds);
  void on_slider_release();
  void nudge_frame(int delta_frames);
  void nudge_time(double delta_sec);
  void open_ffplay();
  void _set_time_entry(double t);
  void _schedule_preview(double t, int delay_ms = 160);
  void _start_preview_task(double t);
  void _show_preview_result(long long seq, const std::optional<Image>& picture, const std::string& message);
  // The frame cache behind the preview: a request it cannot answer at once
  // waits for a decode that is on its way to the instant, or grabs.
  void _start_grab(long long seq, double t);
  void _on_frames_arrived();

  // The detached preview window (app_preview_window.cpp).
  void open_preview_window();
  void _sync_popup_preview();

  // The batch run (app_batch.cpp). The worker is given links to the UI
  // thread and to the stop flag and registry, never App itself, which is
  // destroyed when the main window closes, also while a run goes on.
  void start();
  void stop();
  static void _worker(const BatchLink& link, const std::vector<std::string>& paths);
  void _report_progress(double p, const std::string& msg = "");  // any thread
  void _reset_progress(const std::string& text = "—");           // any thread

  // Every message box and file dialog passes here; tests replace these.
  // The ask_* return an empty text when the dialog is cancelled.
  virtual void show_error(const std::string& title, const std::string& text);
  virtual void show_warning(const std::string& title, const std::string& text);
  virtual std::string ask_open_file(const std::string& title);
  virtual std::string ask_directory(const std::string& title);

  // Starts a detached thread; throws when the system cannot create one.
  virtual void _start_thread(std::function<void()> body);

  // Runs what a button, the slider or a key of the main window asks for.
  virtual void _invoke(UiAction action);

  // State, in the order the constructor sets it.
  std::vector<std::string> inputs;
  bool processing = false;
  // Shared with the batch worker, which may outlive App (app_batch.cpp).
  std::shared_ptr<RunControls> _run_controls = std::make_shared<RunControls>();
  CancelToken& stop_requested = _run_controls->stop_requested;
  QPointer<QWidget> _pv_win;
  QPointer<QWidget> _pv_canvas;
  Bound<std::string> _pv_status_var{"未打开独立预览"};
  Bound<std::string> _pv_zoom_var{"适应窗口"};
  Bound<bool> _pv_fit_smaller_only{true};
  Bound<std::string> out_dir;
  Bound<bool> keep_audio{true};
  Bound<bool> copy_audio{false};
  Bound<bool> smart_render{false};
  Bound<bool> drag_preview{false};
  Bound<bool> auto_point_on_drag{false};
  std::optional<Image> _last_im;
  bool _slider_updating = false;
  long long _preview_seq = 0;
  QPointer<QTimer> _preview_after_id;
  std::vector<double> frame_points;
  std::vector<TimeRange> range_list;
  std::string current_path;  // empty: no video loaded
  double current_dur = 0.0;
  double current_fps = 25.0;
  double cur_sec = 0.0;
  QPixmap _tk_img;  // null: none
  QPixmap _pv_tk;   // null: none
  UiPoster _ui_poster{this};  // how preview threads reach the UI thread
  // Pictures around the preview's position (app_preview.cpp); after
  // _ui_poster, which its decoding threads post through.
  FrameCache _frames{[post = _ui_poster.channel(), app = this] { post([app] { app->_on_frames_arrived(); }); }};
  struct PendingPicture {
    long long seq;
    double t;
  };
  std::optional<PendingPicture> _preview_wait;  // the latest request, waiting for a decode
  double _preview_t = 0.0;                      // instant of the latest request
  double _shown_t = 0.0;                        // instant of the picture shown
  std::optional<Size> _pv_box;                  // the detached window's picture size asked for
  bool _pv_has_big = false;                     // it draws a picture of that size

  // Made by _build_ui.
  Bound<std::string> file_name_var{"未载入视频"};
  Bound<std::string> file_info_var{"时长：—    帧率：—"};
  QLineEdit* out_entry = nullptr;
  PreviewBox* preview_box = nullptr;
  QLabel* preview_label = nullptr;
  QLineEdit* time_entry = nullptr;
  SecondsSlider* slider = nullptr;
  QScrollArea* right_canvas = nullptr;
  QWidget* right_panel = nullptr;
  QLineEdit* point_entry = nullptr;
  QListWidget* points_box = nullptr;
  QLineEdit* range_start = nullptr;
  QLineEdit* range_end = nullptr;
  QListWidget* ranges_box = nullptr;
  QPushButton* start_btn = nullptr;
  QPushButton* stop_btn = nullptr;
  QProgressBar* progress = nullptr;
  QLabel* progress_label = nullptr;
  TaskTable* tree = nullptr;

 private:
  void _build_ui();
};

}  // namespace vidprune
