#pragma once
// "检测…": a panel docked beside the preview that finds the frames worth
// deleting in the loaded video (duplicates, freezes, flashes, black frames,
// silences) and lets the user review them. Detection runs on a thread of its
// own; every finding jumps the preview to itself, and an accepted finding
// becomes an ordinary rule, added as the rule buttons add one. "关闭" or Esc
// hides it; another video loaded clears it.
#include <QWidget>

#include <map>
#include <vector>

#include "desktop_app/app/owned_worker.h"
#include "edit_engine/detect/detectors.h"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace vidprune {

class App;

// Review list columns.
inline constexpr int COL_KIND = 0, COL_TIME = 1, COL_FRAME = 2, COL_SCORE = 3;

// The kinds' names in the panel.
const char* kind_label(FindingKind kind);

class DetectPanel : public QWidget {
  Q_OBJECT  // found among the window's children by its type

 public:
  explicit DetectPanel(App& app);

  // Runs detection of the checked kinds on the loaded video.
  void run();
  void stop();
  // The video changed: a detection under way ends, the findings go.
  void forget_findings();

  // The selected finding(s) become rules / all findings of the selected
  // one's kind do / the selected ones leave the list.
  void accept_selected();
  void accept_kind();
  void reject_selected();
  // Selects the finding `delta` rows from the selected one (wrapping), which
  // puts the preview on it.
  void step_finding(int delta);

  // The findings still to review, one per row of `table`.
  std::vector<Finding> findings;

  std::map<FindingKind, QCheckBox*> kind_boxes;
  QDoubleSpinBox* duplicate_diff = nullptr;
  QDoubleSpinBox* frozen_seconds = nullptr;
  QDoubleSpinBox* flash_jump = nullptr;
  QDoubleSpinBox* black_mean = nullptr;
  QDoubleSpinBox* silence_db = nullptr;
  QDoubleSpinBox* silence_seconds = nullptr;
  QPushButton* run_btn = nullptr;
  QPushButton* stop_btn = nullptr;
  QPushButton* accept_btn = nullptr;
  QPushButton* accept_kind_btn = nullptr;
  QPushButton* reject_btn = nullptr;
  QProgressBar* progress = nullptr;
  QLabel* status = nullptr;
  QTableWidget* table = nullptr;
  QPushButton* close_btn = nullptr;

 private:
  void build_ui();
  DetectSettings settings() const;
  void show_findings();
  void set_running(bool on);
  void on_done(std::vector<Finding> found);
  void on_failed(const std::string& message, bool stopped);
  void go_to_selected();
  void select_only(int row);
  std::vector<int> selected_rows() const;
  void add_rule(const Finding& f);
  void remove_rows(std::vector<int> rows);

  App& app_;
  OwnedWorker worker_;  // the detection under way
};

// Shows the window's panel beside the preview, making it on first use; with
// no video loaded it says so instead.
void open_detect_panel(App& app);

}  // namespace vidprune
