/*
 * Prepares subtitles and chapters for an edited output and adds them to its ffmpeg command.
 * cut_side_files picks the tracks the container can take, has ffmpeg extract them into a scratch
 * folder, then cuts each text and writes it to a second file. Chapters need no extraction, as
 * their times come with the source facts. add_side_inputs later names the files in the order that
 * stream mapping counts on, and add_output_end uses the summed picture length.
 */
#include "edit_engine/jobs/side_files.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "edit_engine/jobs/chapters.h"
#include "edit_engine/jobs/subtitle_text.h"
#include "edit_engine/output/output_paths.h"
#include "media_tools/ffmpeg/tool_path.h"
#include "media_tools/process/process.h"
#include "media_tools/text/text.h"
#include "media_tools/text/utf8_path.h"

namespace vidprune {
namespace {

bool is_ass(const std::string& codec) { return codec == "ass" || codec == "ssa"; }

bool is_text_subtitle(const std::string& codec) {
  return codec == "subrip" || codec == "srt" || is_ass(codec) || codec == "mov_text" || codec == "webvtt";
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream out(native_path(path), std::ios::binary);
  out << text;
  // Closing flushes the buffer, so a full disk shows in the stream state before the check.
  out.close();
  if (!out) throw std::runtime_error("无法写入临时文件：" + path);
}

std::string read_file(const std::string& path) {
  std::ifstream in(native_path(path), std::ios::binary);
  // A file that cannot be opened reads as empty text, without an error.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A track and the file it is read out into.
struct ReadOut {
  CutSubtitles track;
  std::string file;
};

// Reads every track out of the source in one ffmpeg run. False when ffmpeg
// failed; a stop throws.
bool read_out(const std::string& src_path, std::span<const ReadOut> tracks, const CancelToken* cancel) {
  std::vector<std::string> cmd = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", tool_file_arg(src_path)};
  for (const ReadOut& t : tracks)
    cmd.insert(cmd.end(), {"-map", "0:s:" + std::to_string(t.track.number), "-c:s", format_name(t.track.format),
                           tool_file_arg(t.file)});
  const CmdResult r = run_cmd(cmd, cancel);
  // Checked before the exit code, so that a stopped run throws instead of passing for unreadable
  // subtitles.
  if (cancel && cancel->cancelled()) throw std::runtime_error("用户已停止处理。");
  return r.exit_code == 0;
}

}  // namespace

std::string carried_subtitle_codec(const std::string& source_codec, const std::string& out_path) {
  if (!is_text_subtitle(source_codec)) return "";
  const std::string ext = ext_of(out_path);
  if (ext == ".mp4" || ext == ".mov" || ext == ".m4v") return "mov_text";
  if (ext == ".webm") return "webvtt";
  if (ext == ".mkv") return is_ass(source_codec) ? "ass" : "srt";
  return "";
}

bool carries_chapters(const std::string& out_path) {
  const std::string ext = ext_of(out_path);
  // Wider than the subtitle list: .wmv takes chapters but no subtitle track.
  return ext == ".mp4" || ext == ".mov" || ext == ".m4v" || ext == ".mkv" || ext == ".webm" || ext == ".wmv";
}

SideFiles cut_side_files(const std::string& src_path, const SourceFacts& src, std::span<const TimeRange> keep,
                         const std::string& out_path, const CancelToken* cancel) {
  std::vector<ReadOut> tracks;
  int number = 0;
  for (const StreamFacts& s : src.others) {
    if (s.type != "subtitle") continue;
    const std::string codec = carried_subtitle_codec(s.codec, out_path);
    // ASS keeps an ASS track's styles; SubRip serves the others.
    if (!codec.empty())
      tracks.push_back({{number, s, "", is_ass(s.codec) ? SubtitleFormat::Ass : SubtitleFormat::Srt, codec}, ""});
    // Counts skipped tracks too, because 0:s:N numbers every subtitle stream: with a bitmap track
    // first, the text track after it stays number 1.
    ++number;
  }
  const std::vector<ChapterFacts> chapters =
      carries_chapters(out_path) ? cut_chapters(src.chapters, keep) : std::vector<ChapterFacts>{};
  SideFiles side;
  for (const TimeRange& k : keep) side.picture_length += k.end - k.start;
  if (tracks.empty() && chapters.empty()) return side;
  side.folder = std::make_unique<ScratchFolder>(utf8_path(native_path(out_path).parent_path()), ".vidprune-side-");
  if (!chapters.empty()) {
    side.chapters = side.folder->file("chapters.txt");
    write_file(side.chapters, ffmetadata_text(chapters));
  }
  for (ReadOut& t : tracks) {
    // The track number keeps the names distinct; only the cut- copy becomes an input of the job.
    const std::string name = "subtitles" + std::to_string(t.track.number) + "." + format_name(t.track.format);
    t.file = side.folder->file(name);
    t.track.path = side.folder->file("cut-" + name);
  }
  // One exit code stands for all tracks, so a failed run leaves out every subtitle but keeps the
  // chapters.
  if (tracks.empty() || !read_out(src_path, tracks, cancel)) return side;
  for (const ReadOut& t : tracks) {
    const SubtitleText read = read_subtitle_text(read_file(t.file), t.track.format);
    write_file(t.track.path, subtitle_file_text(cut_subtitles(read, keep)));
    // Listed only once its cut file is written, so each listed track can be given to ffmpeg.
    side.subtitles.push_back(t.track);
  }
  return side;
}

void add_output_end(std::vector<std::string>& cmd, const SideFiles& side) {
  if (side.subtitles.empty()) cmd.push_back("-shortest");
  else cmd.insert(cmd.end(), {"-t", format_fixed(side.picture_length, 6)});
}

void add_side_inputs(std::vector<std::string>& cmd, const SideFiles& side) {
  // Each read as the format it was written in: an empty SubRip file is no
  // file ffmpeg recognises.
  for (const CutSubtitles& s : side.subtitles)
    cmd.insert(cmd.end(), {"-f", format_name(s.format), "-i", tool_file_arg(s.path)});
  // Chapters go last: carried_streams takes their input number as the subtitle count plus one.
  if (!side.chapters.empty()) cmd.insert(cmd.end(), {"-f", "ffmetadata", "-i", tool_file_arg(side.chapters)});
}

}  // namespace vidprune
