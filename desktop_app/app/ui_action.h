#pragma once
// What the main window's buttons, slider and keys ask App to do. App::_invoke
// maps each to its operation.
namespace vidprune {

enum class UiAction {
  AddOneFile,
  ChooseOut,
  OpenOutputFolder,
  RefreshPreview,
  OpenPreviewWindow,
  OpenFfplay,
  SliderMoved,
  SliderReleased,
  NudgeFrameBack,
  NudgeFrameForward,
  NudgeTimeBack,
  NudgeTimeForward,
  GoToStart,
  GoToEnd,
  PrevKeyframe,
  NextKeyframe,
  PrevRule,
  NextRule,
  ZoomIn,
  ZoomOut,
  ZoomWhole,
  PlayPause,
  PlayAround,
  AddPoint,
  AddPointFromPreview,
  DelPoint,
  AddRange,
  SetRangeStartFromPreview,
  SetRangeEndFromPreview,
  DelRange,
  ClearRules,
  UndoRules,
  RedoRules,
  SaveRules,
  LoadRules,
  CopyCommandLine,
  Start,
  Stop,
};

}  // namespace vidprune
