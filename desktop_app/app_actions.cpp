#include "desktop_app/app.h"

namespace vidprune {

// The one place where the window's controls meet App's operations. Actions
// whose operations do not exist yet are listed last and do nothing.
void App::_invoke(UiAction action) {
  switch (action) {
    case UiAction::AddPoint: add_point(); break;
    case UiAction::AddPointFromPreview: add_point_from_preview(); break;
    case UiAction::DelPoint: del_point(); break;
    case UiAction::AddRange: add_range(); break;
    case UiAction::SetRangeStartFromPreview: set_range_start_from_preview(); break;
    case UiAction::SetRangeEndFromPreview: set_range_end_from_preview(); break;
    case UiAction::DelRange: del_range(); break;
    case UiAction::ClearRules: clear_rules(); break;

    case UiAction::AddOneFile:
    case UiAction::ChooseOut:
    case UiAction::OpenOutputFolder:
    case UiAction::RefreshPreview:
    case UiAction::OpenPreviewWindow:
    case UiAction::OpenFfplay:
    case UiAction::SliderMoved:
    case UiAction::SliderReleased:
    case UiAction::NudgeFrameBack:
    case UiAction::NudgeFrameForward:
    case UiAction::NudgeTimeBack:
    case UiAction::NudgeTimeForward:
    case UiAction::Start:
    case UiAction::Stop:
      break;
  }
}

}  // namespace vidprune
