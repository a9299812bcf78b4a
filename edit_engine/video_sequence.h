#pragma once
// The steps that turn one video into its edited file: the segment job when
// there are ranges, then the frame job on its output (frame rules name
// frames of the source: those a range removed are gone, the others are
// moved to where they are in the segment job's output), with the texts
// a task row shows along the way. The desktop worker and vidprune-cli both
// run it; they differ only in how they take the settings and rule lists and
// where the texts go.
#include <functional>
#include <string>
#include <vector>

#include "edit_engine/rules/time_ranges.h"
#include "edit_engine/smart/smart_jobs.h"
#include "media_tools/ffmpeg/ffmpeg_runner.h"

namespace vidprune {

struct VideoSettings {
  std::string out_dir;  // used exactly as given (a typed folder is trimmed by its host)
  bool keep_audio = true;
  bool copy_audio = false;  // frame job: copy the audio instead of cutting it along
  bool smart = false;  // copy what the edit leaves whole, re-encode only around it
  SmartWhen smart_when = SmartWhen::Faster;
};

// The three changing columns of a task row, and the status in full: a
// failure's whole message, of which the status column shows the first 180
// characters.
struct RowTexts {
  std::string action;
  std::string detail;
  std::string status;
  std::string full_status;
  // What the outputs could not keep of the source (a subtitle track, …),
  // each once; the detail names them too.
  std::vector<std::string> notes = {};
};

// What the sequence asks of its host. Every member is called on the thread
// that runs the sequence.
struct SequenceHost {
  std::function<VideoSettings()> take_settings;         // when the video begins
  std::function<std::vector<TimeRange>()> take_ranges;  // when the segment step begins
  std::function<std::vector<double>()> take_frames;     // when the frame step begins
  std::function<void(const RowTexts&)> post_row;        // all three columns at once
  std::function<void(const RowTexts&)> post_status;     // the status column alone
  std::function<void(double fraction, const std::string& label)> report_progress;
  std::function<void(const std::string& label)> reset_progress;
};

// Runs one video to its end (or to its stop or failure) and returns the
// row's last texts (action and detail "—" when no job began). A stop of
// `stop` ends the running job and marks the video "已停止".
RowTexts process_video(const std::string& path, const SequenceHost& host, const CancelToken& stop);

// Row statuses.
inline constexpr const char* STATUS_DONE_PREFIX = "完成 → ";
inline constexpr const char* STATUS_STOPPED = "已停止";

}  // namespace vidprune
