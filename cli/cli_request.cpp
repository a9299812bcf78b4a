#include "cli/cli_request.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>

#include "edit_engine/rules/time_text.h"
#include "media_tools/process/platform.h"

namespace vidprune {
namespace {

// Text that is blank once sanitised gets the caller's hint; other unreadable text gets the
// parser's own reason, with the option and the typed text put in front.
double parse_argument(const std::string& option, const std::string& text, const char* empty_hint) {
  if (_sanitize_time_text(text).empty()) throw UsageError(option + "：" + empty_hint);
  try {
    return parse_time_to_sec(text);
  } catch (const TimeFormatError& e) {
    throw UsageError(option + " “" + text + "”：" + e.what());
  }
}

}  // namespace

std::vector<TimeRange> collect_ranges(const std::vector<std::string>& texts) {
  std::vector<TimeRange> ranges;
  // Takes the texts two at a time. A lone last text would be ignored, so the pairing relies on
  // type_size(2) in parse_cli.
  for (std::size_t i = 0; i + 1 < texts.size(); i += 2) {
    const char* hint = "请填写开始和结束时间（支持 11、mm:ss、hh:mm:ss 或带小数）";
    const double a = parse_argument("--range", texts[i], hint);
    const double b = parse_argument("--range", texts[i + 1], hint);
    if (a == b)
      throw UsageError("--range " + texts[i] + " " + texts[i + 1] + "：开始时间与结束时间相同，无法添加区间");
    // Reversed ends are accepted and swapped: 20 and 10 become the range 10 to 20. Equal ends were
    // refused above.
    ranges.push_back({std::min(a, b), std::max(a, b)});
  }
  return normalize_ranges(ranges, NO_DURATION_BOUND);
}

std::vector<double> collect_frames(const std::vector<std::string>& texts) {
  std::vector<double> frames;
  for (const std::string& text : texts) {
    const double t = parse_argument("--frame", text, "请输入时间（支持 11、mm:ss、hh:mm:ss 或带小数）");
    // No video starts before 0; one past the end is refused once its length is known.
    if (t < 0) throw UsageError("--frame “" + text + "”：时间点不能为负数");
    frames.push_back(t);
  }
  // unique drops only neighbouring equals, so the sort must come first: 5, 2, 5 becomes 2, 5.
  // Values must be exactly equal to count as duplicates.
  std::sort(frames.begin(), frames.end());
  frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
  return frames;
}

std::set<FindingKind> collect_kinds(const std::string& text) {
  const auto kinds = parse_kind_list(text);
  if (!kinds)
    throw UsageError("--detect “" + text + "”：无法识别的检测类型（可选 duplicate,frozen,flash,black,silence,cut，逗号分隔）");
  return *kinds;
}

std::optional<CliRequest> parse_cli(int argc, char** argv) {
  CLI::App app{"从视频中删除单帧和时间段，把结果写成新文件（源文件不变）。", "vidprune-cli"};
  app.get_formatter()->label("Usage", "用法");
  app.get_formatter()->label("OPTIONS", "选项");
  app.get_formatter()->label("Positionals", "位置参数");
  app.get_formatter()->label("REQUIRED", "必填");
  app.option_defaults()->group("选项");  // the help text's heading of the options
  app.set_help_flag("-h,--help", "显示本帮助并退出");
  // CLI11 reads "/name" as an option on Windows, where it is also a path.
  app.allow_windows_style_options(false);
  app.footer(std::string("每个视频结束时在标准输出写一行：路径、操作、详情、状态，以制表符分隔。") +
             (WIN ? "路径按 Windows 的写法原样写出（反斜杠不转义）；列内的制表符和换行写成空格。"
                  : "列内的反斜杠写成 \\\\，制表符写成 \\t，换行写成 \\n 和 \\r。"));

  std::vector<std::string> range_texts, frame_texts;
  bool no_audio = false;
  bool copy_audio = false;
  std::string out_dir;
  std::string detect_kinds;
  CliRequest request;
  app.add_option("--range", range_texts, "删除从 START 到 END 的时间段（可重复）")
      ->type_name("START END")
      ->type_size(2)             // always two values, even when the second looks like an option
      ->allow_extra_args(false)  // and no more: what follows is a video
      ->take_all();
  app.add_option("--frame", frame_texts,
                 "删除 TIME 处的单帧（可重复；TIME 须在视频内，取最近的一帧；与 --range 同用时 TIME 仍是原视频上的时间）")
      ->type_name("TIME")
      ->allow_extra_args(false)  // one value each time
      ->take_all();
  app.add_flag("--no-audio", no_audio, "输出不带音频");
  app.add_flag("--copy-audio", copy_audio, "删单帧时原样复制音频（不随删掉的帧剪掉，音画会错位）");
  // Smart rendering is the default where it is the faster way; --smart asks
  // for it wherever it can run (the untouched frames stay the source's own).
  bool smart = false, full = false;
  app.add_flag("--smart", smart, "智能渲染，即使完整重编码更快（只重编码切点附近；默认只在更快时用）");
  app.add_flag("--full", full, "完整重编码（不用智能渲染）")->excludes("--smart");
  app.add_option("--detect", detect_kinds,
                 "先检测这些类型（逗号分隔：duplicate,frozen,flash,black,silence,cut）并把结果加入删除规则（cut 为镜头切换：只由 --detect-only 列出，从不删除）")
      ->type_name("KINDS");
  app.add_flag("--detect-only", request.detect_only, "只检测并列出结果（每处一行，制表符分隔），不处理视频");
  app.add_option("--out", out_dir, "输出目录（默认：各视频所在目录）")->type_name("DIR");
  app.add_option("VIDEO", request.videos, "要处理的视频")->required()->type_name("");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    return std::nullopt;
  } catch (const CLI::RequiredError&) {  // VIDEO is the only required argument
    throw UsageError("命令行参数有误：请至少给出一个视频。\n" + app.help());
  } catch (const CLI::ParseError& e) {
    throw UsageError(std::string("命令行参数有误：") + e.what() + "\n" + app.help());
  }

  request.ranges = collect_ranges(range_texts);
  request.frames = collect_frames(frame_texts);
  if (app.count("--detect") > 0) request.detect = collect_kinds(detect_kinds);
  if (request.detect_only && request.detect.empty()) throw UsageError("--detect-only：请用 --detect 给出要检测的类型。");
  if (request.ranges.empty() && request.frames.empty() && request.detect.empty())
    throw UsageError("请先添加“删单帧”或“删时间段”规则。");
  request.keep_audio = !no_audio;
  request.copy_audio = copy_audio;
  request.smart = !full;
  request.smart_by_name = smart;
  if (app.count("--out") > 0) request.out_dir = out_dir;
  return request;
}

}  // namespace vidprune
