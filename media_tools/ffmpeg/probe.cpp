/*
 * Runs ffprobe on a media file and answers typed questions from the JSON it prints. probe_media
 * builds the command, run_ffprobe_json runs it and parses the output, and MediaFacts keeps that
 * answer, so its readers start no further process and can be called in any order. Size, rate and
 * codec come from the first entry of video_streams. The streams and chapters readers both subtract
 * the container's start, which puts their times on one timeline. Two functions work on names
 * alone: one recognises picture containers, the other picks an encoder for a codec.
 */
#include "media_tools/ffmpeg/probe.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "media_tools/ffmpeg/ffmpeg_runner.h"
#include "media_tools/process/process.h"
#include "media_tools/text/text.h"
#include "media_tools/ffmpeg/tool_path.h"

namespace vidprune {
namespace {

using nlohmann::json;

const json& require_object(const json& j) {
  if (!j.is_object()) throw std::runtime_error("ffprobe 的输出不是 JSON 对象");
  return j;
}

// The stream objects whose "codec_type" is exactly "video", in their order.
std::vector<json> video_streams(const json& probe) {
  const json& root = require_object(probe);
  const auto it = root.find("streams");
  // A missing list counts as no video, so callers take their fallbacks; a list of the wrong type
  // throws instead.
  if (it == root.end()) return {};
  if (!it->is_array()) throw std::runtime_error("ffprobe 输出中的 streams 不是数组");
  std::vector<json> videos;
  for (const json& s : *it) {
    if (!s.is_object()) continue;
    const auto type = s.find("codec_type");
    if (type != s.end() && type->is_string() && type->get<std::string>() == "video") videos.push_back(s);
  }
  return videos;
}

// A signed decimal integer ("30000", " -2 "), white space allowed around it.
std::optional<std::int64_t> parse_integer(std::string_view text) { return parse_int(trim_unicode_space(text)); }

// A finite decimal number ("12.345000", "-1e3"), white space allowed around it.
std::optional<double> parse_decimal(std::string_view text) {
  const auto v = parse_double(trim_unicode_space(text));
  // Infinity and NaN are turned away here because start times are subtracted from each other
  // later, and infinity minus infinity would give NaN.
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

// The frame rate of a rate text such as "30000/1001"; no value when it
// cannot be read.
std::optional<double> rate_from_text(const std::string& rate) {
  const std::size_t slash = rate.find('/');
  // Exactly one slash is accepted: "25" and "1/2/3" both give no value.
  if (slash == std::string::npos || rate.find('/', slash + 1) != std::string::npos) return std::nullopt;
  const std::string_view num_text = std::string_view(rate).substr(0, slash);
  const std::string_view den_text = std::string_view(rate).substr(slash + 1);
  const auto num = parse_integer(num_text);
  // "0/0" is how ffprobe says it has no average rate: read as 0/1.
  const auto den = den_text == "0" ? std::optional<std::int64_t>(1) : parse_integer(den_text);
  // A bare "0" below the slash has become 1 by now, so the zero test catches other spellings such
  // as "00". "0/0" thus passes as 0.0 instead of giving no value.
  if (!num || !den || *den == 0) return std::nullopt;
  // Both sides are converted before dividing: 30000/1001 gives about 29.97, where integer division
  // would give 29.
  return static_cast<double>(*num) / static_cast<double>(*den);
}

// A member that should be text; "" when it is missing or not text.
std::string text_member(const json& object, const char* name) {
  // On a value that is not an object, find gives end(), so callers may pass a member of any JSON
  // type and get "" back.
  const auto it = object.find(name);
  return it != object.end() && it->is_string() ? it->get<std::string>() : "";
}

// A "start_time" member in seconds, or none.
std::optional<double> start_of(const json& object) {
  return parse_decimal(text_member(object, "start_time"));
}

// Where the timeline ffmpeg reads the file on starts: the container's start.
double container_start_of(const json& root) {
  // Without a readable container start the zero point is 0.0, and the times in the answer are then
  // passed on as they stand.
  return start_of(root.value("format", json::object())).value_or(0.0);
}

}  // namespace

bool is_image_format(std::string_view names) {
  for (;;) {
    const std::size_t comma = names.find(',');
    // When no comma is left, the position is npos and substr takes the rest, so the last name is
    // still tested before the loop returns false.
    std::string_view name = names.substr(0, comma);
    while (name.starts_with(' ')) name.remove_prefix(1);
    // The length test keeps a bare "_pipe", five characters with no codec in front, from counting
    // as a picture reader.
    if (name == "image2" || (name.size() > 5 && name.ends_with("_pipe"))) return true;
    if (comma == std::string_view::npos) return false;
    names.remove_prefix(comma + 1);
  }
}

json run_ffprobe_json(const std::vector<std::string>& cmd, const CancelToken* cancel) {
  const CmdResult r = run_cmd(cmd, cancel);
  // Tested before the general case, which would catch a negative code too and report only what
  // ffprobe wrote to its error output.
  if (r.exit_code < 0) throw std::runtime_error(abnormal_exit_text("ffprobe", r.exit_code));
  if (r.exit_code != 0) throw std::runtime_error(utf8_drop_invalid(r.err));
  try {
    // Invalid bytes are dropped before parsing because the JSON library rejects text that is not
    // valid UTF-8: one badly encoded title would otherwise lose the whole answer.
    return json::parse(utf8_drop_invalid(r.out));
  } catch (const json::parse_error&) {
    throw std::runtime_error("ffprobe 的输出不是有效的 JSON");
  }
}

json ffprobe_json(const std::string& path, const std::string& entries, const CancelToken* cancel) {
  // A relative name such as "-x.mp4" would be read as an option, so the path goes through
  // tool_file_arg, which makes it "./-x.mp4" on POSIX.
  return run_ffprobe_json({"ffprobe", "-v", "error", "-show_entries", entries, "-of", "json", tool_file_arg(path)},
                          cancel);
}

MediaFacts probe_media(const std::string& path, const CancelToken* cancel) {
  // The readers of MediaFacts see only the entries listed here. A new reader that needs another
  // field must have it added to this list, or it will find the field missing and take its
  // fallback.
  return MediaFacts(ffprobe_json(path,
                                 "format=duration,format_name,start_time:format_tags=creation_time,title:stream=codec_type,codec_name,"
                                 "avg_frame_rate,width,height,pix_fmt,field_order,start_time,nb_frames:stream_disposition="
                                 "attached_pic,default,forced,dub,original,comment,hearing_impaired,visual_impaired:"
                                 "stream_tags=language,title:chapter=start_time,end_time:chapter_tags=title",
                                 cancel));
}

double MediaFacts::duration() const {
  const std::optional<double> seconds = declared_duration();
  if (!seconds) throw std::runtime_error(NO_DURATION);
  return *seconds;
}

std::optional<double> MediaFacts::declared_duration() const {
  const json& root = require_object(answer_);
  const auto format = root.find("format");
  if (format == root.end() || !format->is_object() || !format->contains("duration")) return std::nullopt;
  const json& d = format->at("duration");
  std::optional<double> seconds;
  if (d.is_string()) seconds = parse_decimal(d.get<std::string>());
  else if (d.is_number()) seconds = d.get<double>();
  // A duration that is present but unreadable throws, unlike a missing one, and the message quotes
  // the raw JSON value.
  if (!seconds) throw std::runtime_error("ffprobe 给出的视频时长不是数字：" + d.dump());
  return seconds;
}

double MediaFacts::avg_fps() const {
  constexpr double kFallback = 25.0;
  const std::vector<json> videos = video_streams(answer_);
  if (videos.empty()) return kFallback;
  // A missing rate becomes "0/1" and so gives 0.0, while a rate that is not text or cannot be read
  // gives 25.0. Callers that divide by the result have to expect zero.
  const json rate = videos.front().value("avg_frame_rate", json("0/1"));
  if (!rate.is_string()) return kFallback;
  return rate_from_text(rate.get<std::string>()).value_or(kFallback);
}

std::string MediaFacts::vcodec() const {
  const std::vector<json> videos = video_streams(answer_);
  // Without video the answer is a usable name, which choose_encoder turns into libx264. A video
  // stream that lacks its codec name throws instead.
  if (videos.empty()) return "h264";
  const auto name = videos.front().find("codec_name");
  if (name == videos.front().end()) throw std::runtime_error("ffprobe 没有给出视频流的编码名称");
  if (!name->is_string()) throw std::runtime_error("ffprobe 给出的视频编码名称不是文本：" + name->dump());
  return utf8_lower(name->get<std::string>());
}

bool MediaFacts::has_moving_picture() const {
  // A stream without a disposition, or without this flag, counts as moving; a file whose video
  // streams are all flagged as cover art gives false.
  for (const json& s : video_streams(answer_))
    if (s.value("disposition", json::object()).value("attached_pic", 0) == 0) return true;
  return false;
}

bool MediaFacts::is_still_image() const {
  return is_image_format(answer_.value("format", json::object()).value("format_name", ""));
}

bool MediaFacts::has_audio() const {
  for (const json& s : answer_.value("streams", json::array()))
    if (s.is_object() && s.value("codec_type", "") == "audio") return true;
  return false;
}

int MediaFacts::width() const {
  const std::vector<json> videos = video_streams(answer_);
  return videos.empty() ? 0 : videos.front().value("width", 0);
}

int MediaFacts::height() const {
  const std::vector<json> videos = video_streams(answer_);
  return videos.empty() ? 0 : videos.front().value("height", 0);
}

std::string MediaFacts::pix_fmt() const {
  const std::vector<json> videos = video_streams(answer_);
  return videos.empty() ? "" : text_member(videos.front(), "pix_fmt");
}

std::string MediaFacts::field_order() const {
  const std::vector<json> videos = video_streams(answer_);
  return videos.empty() ? "" : text_member(videos.front(), "field_order");
}

std::vector<StreamFacts> MediaFacts::streams() const {
  const json& root = require_object(answer_);
  // Read once, since every stream is measured from the same zero point.
  const double container_start = container_start_of(root);
  std::vector<StreamFacts> streams;
  for (const json& s : root.value("streams", json::array())) {
    if (!s.is_object()) continue;
    // The values follow the declaration order of StreamFacts, so a field added in the middle of
    // that struct shifts them.
    StreamFacts f{text_member(s, "codec_type"), text_member(s, "codec_name"), 0.0, "", false, false, 0};
    f.frames = parse_integer(text_member(s, "nb_frames")).value_or(0);
    const json tags = s.value("tags", json::object());
    const std::string language = text_member(tags, "language");
    f.tagged = (!language.empty() && language != "und") || !text_member(tags, "title").empty();
    if (f.type.empty()) f.type = "data";
    // With a container start of 1.4, a stream at 1.48 gets 0.08; one that begins before the
    // container's start gets a negative value. Without a start time the 0.0 from above stays.
    if (const std::optional<double> at = start_of(s)) f.start = *at - container_start;
    const json disposition = s.value("disposition", json::object());
    // The JSON library keeps object members sorted by name, so the joined flags come out
    // alphabetically, "default+forced", whatever order ffprobe printed them in.
    for (const auto& [flag, on] : disposition.items()) {
      if (!on.is_number_integer() || on.get<int>() == 0) continue;
      // Cover art is kept out of the joined text: a stream with only this flag ends with cover_art
      // set and the disposition "0".
      if (flag == "attached_pic") f.cover_art = true;
      else f.disposition += (f.disposition.empty() ? "" : "+") + flag;
    }
    if (f.disposition.empty()) f.disposition = "0";
    streams.push_back(std::move(f));
  }
  return streams;
}

bool MediaFacts::has_file_tags() const {
  // probe_media asks for no file tags but creation_time and title, so a single member of any name
  // is enough here.
  const json tags = require_object(answer_).value("format", json::object()).value("tags", json::object());
  return tags.is_object() && !tags.empty();
}

std::vector<ChapterFacts> MediaFacts::chapters() const {
  const json& root = require_object(answer_);
  const double container_start = container_start_of(root);
  std::vector<ChapterFacts> chapters;
  for (const json& c : root.value("chapters", json::array())) {
    if (!c.is_object()) continue;
    const double start = start_of(c).value_or(0.0);
    // A chapter without a readable end gets zero length: with a container start of 1.5 and a
    // chapter start of 10, both ends become 8.5.
    const double end = parse_decimal(text_member(c, "end_time")).value_or(start);
    chapters.push_back({start - container_start, end - container_start,
                        text_member(c.value("tags", json::object()), "title")});
  }
  return chapters;
}

EncoderChoice choose_encoder(std::string_view codec_name) {
  // Lowered here as well, so a caller may pass a name in any case.
  const std::string codec = utf8_lower(codec_name);
  if (codec == "hevc" || codec == "h265") return {"libx265", "yuv420p"};
  if (codec == "vp9") return {"libvpx-vp9", "yuv420p"};
  if (codec == "vp8") return {"libvpx", "yuv420p"};
  if (codec == "av1") return {"libaom-av1", "yuv420p"};
  return {"libx264", "yuv420p"};  // h264, mpeg4 and everything else
}

}  // namespace vidprune
