#pragma once
// App: the main window. It builds the widgets and wires them to the parts
// that do the work: the preview (preview_controller.h), the rule lists
// (rule_lists.h) and the batch run (batch_run.h). It keeps the loaded
// video, the position and the bound settings, and is the one seam through
// which message boxes and dialogs pass. One per process; its operations are
// split by concern over app_*.cpp.
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop_app/app/batch_run.h"
#include "desktop_app/app/edit_json.h"
#include "desktop_app/app/edit_saver.h"
#include "desktop_app/app/preview_controller.h"
#include "desktop_app/app/rule_lists.h"
#include "desktop_app/app/ui_action.h"
#include "desktop_app/app/video_loader.h"
#include "desktop_app/widgets/bound_field.h"
#include "edit_engine/rules/frame_timeline.h"

class QBoxLayout;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPoint;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTreeWidgetItem;

namespace vidprune {

class PreviewBox;
class SecondsSlider;
class TaskTable;
class TimelinePanel;

inline constexpr const char* NO_VIDEO_FACTS = "时长：—    帧率：—";
inline constexpr const char* APP_TITLE = "视频删帧/删段工具  https://github.com/vidprune/vidprune";

// working_dir joined with "output_edit" (no separator added when it already
// ends with one, as a drive's root folder does).
std::string default_out_dir(std::string_view working_dir);

class App : public QMainWindow {
 public:
  App();

  void _set_processing_state(bool running);

  // The switches as one value: what the batch, the saved edit and the
  // command line read, and what a restored edit sets (app.cpp).
  EditSwitches switches() const;
  void set_switches(const EditSwitches& switches);
  // The run's settings of the window: the typed folder trimmed, and the switches.
  VideoSettings video_settings() const;

  // The rule lists: read the entries, refuse with a message, or hand the
  // value to `rules` (app_rules.cpp).
  void add_point();
  void add_point_from_preview();
  void add_range();
  void set_range_start_from_preview();
  void set_range_end_from_preview();
  // The preview on a rule: a frame instant, or a range's start.
  void _jump_to_rule(double t);

  // Keeping the edit (app_edit_file.cpp): the edit in progress is saved on
  // every change; offer_restore, called once the window is shown, offers
  // the one saved last time back.
  void offer_restore();
  void save_rules();
  void load_rules();
  void copy_command_line();  // to the clipboard
  void _save_edit();
  // Writes a pending save now and waits until the file holds it (a save
  // otherwise waits for the changes to settle).
  void _flush_saved_edit();
  SavedEdit _current_edit() const;
  // In the user's application-data folder, this running instance's own
  // (edit_slot.h).
  static QString _edit_file_path();

  // Loading a video and the output folder (app_loading.cpp).
  void add_one_file();
  void _on_drop_video(const std::vector<std::string>& paths);
  void _on_drop_outdir(const std::vector<std::string>& paths);
  // A drop's payload text, a Tcl list, as its items.
  static std::vector<std::string> _split_drop_paths(std::string_view payload);
  // Starts reading the video; it becomes the current one once that worked.
  void _set_current_file(const std::string& path);
  void _on_video_loaded(const std::string& path, const VideoFacts& facts);
  void _on_load_failed(const std::string& path, const std::string& message);
  void _show_video_facts();  // of the current video, in the header
  void choose_out();
  void open_output_folder();

  // Preview positioning (app_preview.cpp).
  void refresh_preview(bool update_slider = true, std::optional<double> t_override = std::nullopt);
  void on_slider(double seconds);
  void on_slider_release();
  void nudge_frame(int delta_frames);
  void nudge_time(double delta_sec);
  void open_ffplay();
  void _set_time_entry(double t);
  // Puts the position on the frame nearest t (t clamped to the video; on t
  // itself while its frames are unknown), or on frame i: cur_sec becomes
  // the frame's start, shown in the time field with the frame number beside
  // it. Returns the instant at which the preview shows that frame.
  double _set_position(double t);
  double _set_frame(std::int64_t i);

  // The detached preview window (app_preview_window.cpp).
  void open_preview_window();
  void _sync_popup_preview();

  // The batch run (app_batch.cpp): start checks and hands the paths to
  // `batch`; stop asks it to stop.
  void start();
  void stop();
  // A finished row's output file (empty for any other row), and its folder
  // shown in the file manager (a double click or the row's menu).
  static std::string _row_output(const QTreeWidgetItem* row);
  void open_row_folder(const QTreeWidgetItem* row);

  // Every message box and file dialog passes here; tests replace these.
  // The ask_* return an empty text when the dialog is cancelled.
  virtual void show_error(const std::string& title, const std::string& text);
  virtual void show_warning(const std::string& title, const std::string& text);
  // `filter` in Qt's form ("视频文件 (*.mp4 *.mkv);;所有文件 (*)"); empty: any file.
  virtual std::string ask_open_file(const std::string& title, const std::string& filter = {});
  virtual std::string ask_directory(const std::string& title);
  virtual std::string ask_save_file(const std::string& title);
  virtual bool ask_yes_no(const std::string& title, const std::string& text);
  // A question answered by one of `buttons`; returns its index, or
  // `escape` when the box is closed without one.
  virtual int ask_choice(const std::string& title, const std::string& text, const std::vector<std::string>& buttons,
                         int escape);

  // Starts a detached thread; throws when the system cannot create one.
  virtual void _start_thread(std::function<void()> body);

  // Runs what a button, the slider or a key of the main window asks for.
  virtual void _invoke(UiAction action);

  // State.
  std::vector<std::string> inputs;
  bool processing = false;
  QPointer<QWidget> _pv_win;
  Bound<std::string> _pv_status_var{"未打开独立预览"};
  Bound<std::string> _pv_zoom_var{"适应窗口"};
  Bound<bool> _pv_fit_smaller_only{true};
  Bound<std::string> out_dir;
  Bound<bool> keep_audio{true};
  Bound<bool> copy_audio{false};
  Bound<bool> smart_render{true};
  Bound<bool> drag_preview{false};
  Bound<bool> auto_point_on_drag{false};
  bool _slider_updating = false;
  bool _range_start_set = false;  // I set the range's start; O completes the range
  std::string current_path;  // empty: no video loaded
  // The video the rules were made on (or restored with); empty while they
  // belong to none.
  std::string rules_video;
  double current_dur = 0.0;
  double current_fps = 25.0;
  std::string current_incomplete;  // of a loaded file cut short: what can be read of it
  FrameTimeline timeline;  // of the loaded video
  Size current_size;  // of the video's picture
  double cur_sec = 0.0;
  std::int64_t cur_frame = 0;  // the frame shown at cur_sec, while the frames are known
  VideoLoader loader{[this](const std::string& path, const VideoFacts& facts) { _on_video_loaded(path, facts); },
                     [this](const std::string& path, const std::string& message) { _on_load_failed(path, message); }};

  // Made by _build_ui.
  Bound<std::string> file_name_var{"未载入视频"};
  Bound<std::string> file_info_var{NO_VIDEO_FACTS};
  QLineEdit* out_entry = nullptr;
  PreviewBox* preview_box = nullptr;
  QLabel* preview_label = nullptr;
  QLineEdit* time_entry = nullptr;
  QLabel* frame_label = nullptr;  // "第 N 帧" of the position
  SecondsSlider* slider = nullptr;
  TimelinePanel* timeline_panel = nullptr;  // the timeline under the preview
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
  // Room in the preview pane for more: beside the picture (the detection
  // panel docks there) and between the picture and the time row.
  QBoxLayout* beside_preview = nullptr;
  QBoxLayout* under_preview = nullptr;

  // The parts that do the work, made by _build_ui with their widgets.
  std::unique_ptr<PreviewController> preview;
  std::unique_ptr<RuleLists> rules;
  std::unique_ptr<BatchRun> batch;

 protected:
  // Closing during a run asks first; yes stops the run, and the window
  // closes once the worker has ended (its temporary file removed).
  void closeEvent(QCloseEvent* event) override;

 private:
  void _build_ui();
  // One builder per panel (app_panels.cpp); each returns its panel.
  QWidget* _build_video_header();
  QWidget* _build_output_row();
  QWidget* _build_preview_pane();
  QWidget* _build_points_panel();
  QWidget* _build_ranges_panel();
  QWidget* _build_run_panel();
  QWidget* _build_progress_panel();
  QWidget* _build_task_panel();
  QPushButton* _action_button(const char* text, UiAction action, const char* tip = nullptr);
  QCheckBox* _switch_box(const char* text, Bound<bool>& field);
  void _make_parts();
  void _row_menu(const QPoint& at);
  // Every change of the rule lists: they belong to the video loaded now.
  void _on_rules_changed();
  // A video has loaded while rules of another are present: keep them for
  // it (without those outside it) or clear them, as the user answers.
  void _ask_about_rules_of(const std::string& other_video);
  void _drop_rules_outside();
  // Moves the slider to cur_sec (when asked) and asks for the picture at
  // picture_t.
  void _show_position(double picture_t, bool update_slider);
  void _on_run_ended();

  bool close_after_run_ = false;
  bool restoring_ = false;
  // Last: made when everything it saves exists, gone (a pending save
  // written) while it still does.
  EditSaver edit_saver_{this, _edit_file_path(), [this] { return saved_edit_json(_current_edit(), timeline); }};
};

}  // namespace vidprune
