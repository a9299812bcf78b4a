#include "edit_engine/video_sequence.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

#include "edit_engine/failure_status.h"
#include "edit_engine/jobs/frame_job.h"
#include "edit_engine/jobs/segment_job.h"
#include "edit_engine/jobs/source_facts.h"
#include "edit_engine/rules/frame_grid.h"
#include "edit_engine/rules/frame_timeline.h"
#include "edit_engine/smart/smart_jobs.h"
#include "media_tools/text/text.h"

namespace vidprune {
namespace {

std::string join(const std::vector<std::string>& parts, const std::string& sep) {
  if (parts.empty()) return "—";
  std::string out = parts.front();
  for (std::size_t i = 1; i < parts.size(); ++i) out += sep + parts[i];
  return out;
}

ProgressFn progress_with_label(const SequenceHost& host, const std::string& label) {
  return [&host, label](double p) {
    host.report_progress(p, label + format_fixed(p * 100.0, 1) + "%");
  };
}

// Row texts whose status is shown in full unless it is cut for the column.
RowTexts row_texts(std::string action, std::string detail, const std::string& status,
                   const std::string& full = "") {
  return {std::move(action), std::move(detail), status, full.empty() ? status : full};
}

}  // namespace

RowTexts process_video(const std::string& path, const SequenceHost& host, const CancelToken& stop) {
  RowTexts row = row_texts("—", "—", STATUS_STOPPED);
  if (stop.cancelled()) {
    host.post_status(row);
    return row;
  }
  row = row_texts("—", "—", "准备中");
  host.post_row(row);

  try {
    const VideoSettings settings = host.take_settings();
    std::string source = path;
    std::vector<std::string> names, details, notes;

    // One job on the current source: the row while it runs, then its name
    // and detail; its output becomes the source of the next job.
    const auto run_job = [&](const std::string& name, const std::string& unit, std::size_t rules,
                             const auto& job) {
      row = row_texts(name, std::to_string(rules) + " " + unit, "处理中…");
      host.post_row(row);
      const RunHooks hooks{progress_with_label(host, name + "处理中…"), &stop};
      const JobResult r = job(source, hooks);
      source = r.output_path;
      names.push_back(name);
      // With smart rendering on, the detail says which way the job went,
      // and why not the smart way.
      const std::string way = !settings.smart ? ""
                              : r.smart       ? "（智能）"
                              : r.smart_declined.empty() ? "（完整重编码）"
                                                         : "（完整重编码：" + r.smart_declined + "）";
      details.push_back(std::to_string(r.count) + unit + " @ " + format_fixed(r.fps, 3) + "fps" + way);
      // The second job reads the first one's output: a note says once what
      // the edit lost.
      for (const std::string& note : r.notes)
        if (std::find(notes.begin(), notes.end(), note) == notes.end()) notes.push_back(note);
      host.reset_progress("—");
    };

    const std::vector<TimeRange> ranges = host.take_ranges();
    std::optional<SourceFacts> facts;  // of the video, once a range job probed it
    if (!ranges.empty())
      run_job("删时间段", "段", ranges.size(), [&](const std::string& src, const RunHooks& hooks) {
        facts = probe_source(src, hooks.cancel_event);
        if (settings.smart)
          return smart_delete_ranges(src, ranges, settings.keep_audio, settings.out_dir, hooks, &*facts,
                                     settings.smart_when);
        return process_delete_ranges(src, ranges, settings.keep_audio, settings.out_dir, hooks, &*facts);
      });

    // Taken only now, so that an edit made while the segment job ran is used.
    const std::vector<double> rules = host.take_frames();
    if (!rules.empty())
      run_job("删单帧", "帧", rules.size(), [&](const std::string& src, const RunHooks& hooks) {
        // Frame rules name frames of the video the user sees; the job works
        // on what the ranges left of it, where some are gone already.
        // Each is named by its frame's start in what is left, wherever that
        // picture starts (the sound kept before it moves it in).
        std::vector<double> frames = rules;
        std::optional<SourceFacts> left;
        if (facts && facts->frames.has_grid()) {
          const std::vector<FrameSpan> kept =
              kept_spans_for_ranges(cut_ranges(ranges, facts->duration).cut, facts->frames);
          const std::vector<std::int64_t> named = frames_after_cut(rules, facts->frames, kept);
          if (named.empty()) return JobResult{src, 0, facts->fps, false, {}};
          left = probe_source(src, hooks.cancel_event);
          frames.clear();
          for (std::int64_t k : named) {
            if (k >= left->frames.count())
              throw std::runtime_error("删时间段的结果只有 " + std::to_string(left->frames.count()) +
                                       " 帧，少于应有的帧数，无法删除单帧。");
            frames.push_back(left->frames.start(k));
          }
        }
        if (settings.smart)
          return smart_delete_frames(src, frames, settings.keep_audio, settings.out_dir, hooks, settings.copy_audio,
                                     settings.smart_when);
        return process_delete_frames(src, frames, settings.keep_audio, settings.out_dir, hooks, settings.copy_audio,
                                     left ? &*left : nullptr);
      });

    if (stop.cancelled()) {
      row = row_texts(row.action, row.detail, STATUS_STOPPED);
      host.post_status(row);
      return row;
    }
    const std::string lost = notes.empty() ? "" : "；" + join(notes, "；");
    row = row_texts(join(names, "+"), join(details, "，") + lost, STATUS_DONE_PREFIX + source);
    row.notes = notes;
    host.post_row(row);
  } catch (const std::exception& e) {
    const bool stopped = stop.cancelled();
    row = row_texts(row.action, row.detail, stopped ? STATUS_STOPPED : failure_status(e.what(), 180),
                    stopped ? STATUS_STOPPED : e.what());
    host.post_status(row);
  }
  return row;
}

}  // namespace vidprune
