/*
 * Turns one action value into one call on App, on its rule lists or on the timeline panel. The
 * slider, ShortcutKeys and the buttons made by _action_button pass their action to _invoke, so a
 * key and a button with the same action run the same code. The calls go through rules, slider and
 * timeline_panel, and _build_ui creates rules after the widgets that send actions, so an action
 * must not be sent before _build_ui has finished.
 */
#include "desktop_app/app/app.h"
#include "desktop_app/app/timeline_panel.h"
#include "desktop_app/widgets/seconds_slider.h"

namespace vidprune {

// The one place where the window's controls meet App's operations.
void App::_invoke(UiAction action) {
  // There is no default case, so an action without a case here does nothing when it is invoked.
  switch (action) {
    case UiAction::AddPoint: add_point(); break;
    case UiAction::AddPointFromPreview: add_point_from_preview(); break;
    case UiAction::DelPoint: rules->del_point(); break;
    case UiAction::AddRange: add_range(); break;
    case UiAction::SetRangeStartFromPreview: set_range_start_from_preview(); break;
    case UiAction::SetRangeEndFromPreview: set_range_end_from_preview(); break;
    case UiAction::DelRange: rules->del_range(); break;
    case UiAction::ClearRules: rules->clear_rules(); break;
    case UiAction::UndoRules: rules->undo(); break;
    case UiAction::RedoRules: rules->redo(); break;
    case UiAction::SaveRules: save_rules(); break;
    case UiAction::LoadRules: load_rules(); break;
    case UiAction::CopyCommandLine: copy_command_line(); break;
    case UiAction::Start: start(); break;
    case UiAction::Stop: stop(); break;
    case UiAction::AddOneFile: add_one_file(); break;
    case UiAction::ChooseOut: choose_out(); break;
    case UiAction::OpenOutputFolder: open_output_folder(); break;
    case UiAction::RefreshPreview: refresh_preview(); break;
    case UiAction::OpenPreviewWindow: open_preview_window(); break;
    case UiAction::OpenFfplay: open_ffplay(); break;
    // The slider has its new position already when it reports the move.
    case UiAction::SliderMoved: on_slider(slider->seconds()); break;
    case UiAction::SliderReleased: on_slider_release(); break;
    case UiAction::NudgeFrameBack: nudge_frame(-1); break;
    case UiAction::NudgeFrameForward: nudge_frame(+1); break;
    case UiAction::NudgeTimeBack: nudge_time(-0.1); break;
    case UiAction::NudgeTimeForward: nudge_time(+0.1); break;
    // These share one call: the panel receives the action itself and tells them apart. A new
    // timeline action therefore needs a label here as well as its handling in act.
    case UiAction::GoToStart: case UiAction::GoToEnd: case UiAction::PrevKeyframe: case UiAction::NextKeyframe:
    case UiAction::PrevRule: case UiAction::NextRule: case UiAction::ZoomIn: case UiAction::ZoomOut:
    case UiAction::ZoomWhole: case UiAction::PlayPause: case UiAction::PlayAround: timeline_panel->act(action); break;
  }
}

}  // namespace vidprune
