// What the jobs ask ffmpeg for besides the picture's frames: which sound
// tracks are cut and where, what goes along with them (the cut subtitles
// and chapters as more inputs), and how the picture is encoded. Pure functions of the source's facts; the files themselves are
// checked in test_real_sources.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "edit_engine/jobs/filter_graph.h"
#include "edit_engine/jobs/side_files.h"
#include "edit_engine/jobs/stream_map.h"
#include "edit_engine/jobs/video_encoding.h"
#include "media_tools/ffmpeg/tool_path.h"
#include "media_tools/process/processors.h"

namespace vidprune {
namespace {

using Strings = std::vector<std::string>;

// Joins argument lists in the order given. The expected arguments are compared as whole vectors,
// so the parts must be listed in the order the command line has them.
Strings cat(std::initializer_list<Strings> parts) {
  Strings all;
  for (const Strings& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The values are positional: reordering the two flags in StreamFacts would still compile here and
// quietly change what the stream is. A row that needs a flag sets it by name after this call.
StreamFacts stream(const std::string& type, const std::string& codec, double start = 0.0) {
  return {type, codec, start, "default", false, false, 0};
}

// A 25 fps H.264 source: picture at `picture_start`, one AAC track per start.
SourceFacts source(double picture_start, std::vector<double> sound_starts) {
  SourceFacts f;
  f.duration = 3;
  f.fps = 25;
  f.encoder = {"libx264", "yuv420p"};
  f.pix_fmt = "yuv420p";
  f.field_order = "progressive";
  f.picture = stream("video", "h264", picture_start);
  // The list of starts also sets the number of tracks: {} gives a source without sound, {0, 0.25}
  // two tracks, the second a quarter of a second late.
  for (double s : sound_starts) f.sound.push_back(stream("audio", "aac", s));
  // Reads the rate and length set above, so it has to come after them. A caller that changes
  // f.duration or f.fps later keeps the timeline built here.
  f.frames = FrameTimeline::constant_rate(f.fps, f.duration, picture_start);
  return f;
}

// A lone track gets number -1, and it is marked in place as soon as its start differs from the
// picture's: 21 ms is enough. With two tracks each gets its own number and both are in place, even
// the one that starts at 0 together with the picture.
TEST(SoundTracks, OneTrackWithThePictureIsCutAsItAlwaysWasAnyOtherIsKeptInPlace) {
  const struct {
    const char* name;
    double picture;
    std::vector<double> sound;
    bool keep_audio;
    std::vector<SoundTrack> want;
  } cases[] = {
      {"no sound to keep", 0, {}, true, {}},
      {"sound not kept", 0, {0}, false, {}},
      {"one track with the picture", 0, {0}, true, {{-1, false}}},
      {"sound half a second late", 0, {0.5}, true, {{-1, true}}},
      {"picture 21 ms late", 0.021, {0}, true, {{-1, true}}},
      {"two tracks", 0, {0, 0.25}, true, {{0, true}, {1, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<SoundTrack> got = sound_tracks(source(c.picture, c.sound), c.keep_audio);
    // Has to be fatal, because the loop below indexes c.want with got's size. A mismatch ends the
    // whole test, so the rows after it do not run.
    ASSERT_EQ(got.size(), c.want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].number, c.want[i].number);
      EXPECT_EQ(got[i].in_place, c.want[i].in_place);
    }
    // The size is tested first, so want[0] is never read for the rows that expect no track.
    EXPECT_EQ(sound_is_plain(got), c.want.size() == 1 && !c.want[0].in_place);
  }
}

// The sound of each kept stretch is the sound of its instants; the first
// stretch also keeps the sound before the first frame (its picture then
// starts that late), the last one the sound after the last frame.
TEST(SoundCut, EachStretchKeepsTheSoundOfItsInstantsWithTheLeadInAndTheTail) {
  // Gives the source a packet listing with a time base of 1/12800 s and nothing else filled in.
  // That is what allows a lead-in: picture at 0.5 and sound at 0 give a lead of 0.5 with the
  // listing, but 0 in the last row, which goes without it.
  const auto listed = [](SourceFacts f) {
    PictureListing listing;
    listing.tb_num = 1;
    listing.tb_den = 12800;
    f.packets = std::make_shared<const PictureListing>(std::move(listing));
    return f;
  };
  // Three seconds of sound over two of picture.
  const auto two_seconds_of_picture = [](SourceFacts f) {
    // Replaces the timeline that source() built, while f.duration stays 3. A last stretch that
    // reaches the picture's end at 2 is then drawn out to 3, so {1.4, 2} becomes {1.4, 3}; the
    // stretch {0, 1} stops short of the end and stays as it is.
    f.frames = FrameTimeline::constant_rate(25, 3, 0, 2.0);
    return f;
  };
  const struct {
    const char* name;
    SourceFacts src;
    std::vector<TimeRange> stretches;
    std::vector<TimeRange> want;
    // Seconds of sound kept before the first frame. With the picture at 0.5 and tracks at 0.3 and
    // 0.1, the earliest track counts: 0.5 - 0.1 = 0.4, and the stretch {0.5, 1} grows to {0.1, 1}.
    // A first stretch that begins at 1, past the first frame, has no lead.
    double lead;
  } cases[] = {
      {"picture and sound together", listed(source(0, {0})), {{0, 0.52}, {1.24, 2.8}}, {{0, 0.52}, {1.24, 2.8}}, 0},
      {"the tail after the last frame", two_seconds_of_picture(listed(source(0, {0}))), {{0, 1}, {1.4, 2}},
       {{0, 1}, {1.4, 3}}, 0},
      {"a stretch before the tail", two_seconds_of_picture(listed(source(0, {0}))), {{0, 1}}, {{0, 1}}, 0},
      {"sound half a second before the picture", listed(source(0.5, {0})), {{0.5, 1}, {2, 3}}, {{0, 1}, {2, 3}}, 0.5},
      {"two tracks, the earlier one leads", listed(source(0.5, {0.3, 0.1})), {{0.5, 1}}, {{0.1, 1}}, 0.4},
      {"a cut that removes the lead-in", listed(source(0.5, {0})), {{1, 2}}, {{1, 2}}, 0},
      {"sound after the picture", listed(source(0, {0.5})), {{0, 1}}, {{0, 1}}, 0},
      {"no clock to move the picture by", source(0.5, {0}), {{0.5, 1}}, {{0.5, 1}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SourceFacts src = c.src;
    src.duration = 3;
    const SoundCut cut = sound_cut(c.stretches, src);
    // Fatal, since the loop below reads cut.pieces by the index of c.want.
    ASSERT_EQ(cut.pieces.size(), c.want.size());
    for (std::size_t i = 0; i < c.want.size(); ++i) {
      EXPECT_NEAR(cut.pieces[i].start, c.want[i].start, 1e-9) << i;
      EXPECT_NEAR(cut.pieces[i].end, c.want[i].end, 1e-9) << i;
    }
    // Compared with a tolerance because the lead is a difference of binary fractions, such as 0.5
    // - 0.1.
    EXPECT_NEAR(cut.lead, c.lead, 1e-9);
  }
}

// Pins the graph text. For each stretch the picture comes first, then every track, which is the
// order concat needs for its inputs with n=2, v=1, a=2. Labels of the first track carry no track
// number, so [a1] is the first track's second stretch, while [a1_0] is the second track's first.
// Each track goes through asplit because a filter label can be read only once.
TEST(SoundGraph, EveryTrackIsCutLikeTheFirstAndKeptInPlace) {
  const std::vector<TimeRange> keep = {{0, 1}, {2, 3}};
  ConcatOptions options;
  options.sound = {{0, true}, {1, true}};
  // Shifted by 21 ms against keep, to show that the sound is trimmed by these times and the
  // picture by keep: trim starts at 0.000000 where atrim starts at 0.021000.
  options.sound_segs = {{0.021, 1.021}, {2.021, 3.021}};
  const ConcatFilter f = build_concat_filter(keep, true, options);
  // Each track laid on the file's timeline once, then cut into the stretches.
  EXPECT_EQ(f.graph,
            "[0:a:0]aresample=min_hard_comp=0.001:first_pts=0,asplit=2[asrc0][asrc1];"
            "[0:a:1]aresample=min_hard_comp=0.001:first_pts=0,asplit=2[a1_src0][a1_src1];"
            "[0:v]trim=start=0.000000:end=1.000000,setpts=PTS-STARTPTS[v0];"
            "[asrc0]atrim=start=0.021000:end=1.021000,asetpts=PTS-STARTPTS[a0];"
            "[a1_src0]atrim=start=0.021000:end=1.021000,asetpts=PTS-STARTPTS[a1_0];"
            "[0:v]trim=start=2.000000:end=3.000000,setpts=PTS-STARTPTS[v1];"
            "[asrc1]atrim=start=2.021000:end=3.021000,asetpts=PTS-STARTPTS[a1];"
            "[a1_src1]atrim=start=2.021000:end=3.021000,asetpts=PTS-STARTPTS[a1_1];"
            "[v0][a0][a1_0][v1][a1][a1_1]concat=n=2:v=1:a=2[vout][aout][aout1]");
  EXPECT_EQ(f.audio_labels, (Strings{"[aout]", "[aout1]"}));
  // The second track built alone keeps its numbered labels, ending in [aout1]. No separate sound
  // times are passed, so atrim takes those of keep.
  EXPECT_EQ(build_audio_concat(keep, "", {1, false}),
            "[0:a:1]aresample=min_hard_comp=0.001:first_pts=0,asplit=2[a1_src0][a1_src1];"
            "[a1_src0]atrim=start=0.000000:end=1.000000,asetpts=PTS-STARTPTS[a1_0];"
            "[a1_src1]atrim=start=2.000000:end=3.000000,asetpts=PTS-STARTPTS[a1_1];"
            "[a1_0][a1_1]concat=n=2:v=0:a=1[aout1]");
  // One stretch reads the track through the same chain.
  const TimeRange one[] = {{0, 1}};
  // A single stretch has a single reader, so the chain runs straight into atrim without asplit.
  EXPECT_EQ(build_audio_concat(one),
            "[0:a]aresample=min_hard_comp=0.001:first_pts=0,atrim=start=0.000000:end=1.000000,"
            "asetpts=PTS-STARTPTS[a0];[a0]concat=n=1:v=0:a=1[aout]");
}

TEST(CarriedStreams, TracksNamesAndAttachmentsGoAlongWhatCannotIsNamed) {
  const Strings aac = {"-map", "[aout]", "-c:a", "aac", "-b:a", "192k"};
  StreamFacts named_subtitles = stream("subtitle", "subrip");
  named_subtitles.tagged = true;
  named_subtitles.disposition = "default+forced";
  const std::vector<ChapterFacts> chapters = {{0, 1.5, "One"}};
  const struct {
    const char* name;
    // Edits a source made afresh for the row, so no row sees the changes of another.
    std::function<void(SourceFacts&)> change;
    // One output label of the filter graph for each kept track; an empty list means that the sound
    // is dropped, and then no audio codec options are expected either.
    Strings labels;
    const char* out;
    Strings args;
    Strings notes;
    std::vector<CutSubtitles> cut_subtitles = {};  // the side files
    std::string cut_chapters = {};
  } cases[] = {
      {"the ordinary source", [](SourceFacts&) {}, {"[aout]"}, "o.mp4", aac, {}},
      {"no sound kept", [](SourceFacts&) {}, {}, "o.mp4", {}, {}},
      {"Opus in WebM", [](SourceFacts&) {}, {"[aout]"}, "o.webm",
       {"-map", "[aout]", "-c:a", "libopus", "-b:a", "192k"}, {}},
      {"PCM kept in AVI", [](SourceFacts& f) { f.sound[0].codec = "pcm_s16le"; }, {"[aout]"}, "o.avi",
       {"-map", "[aout]", "-c:a", "pcm_s16le"}, {}},
      {"the file's creation time and title", [](SourceFacts& f) { f.has_file_tags = true; }, {"[aout]"}, "o.mp4",
       {"-map", "[aout]", "-c:a", "aac", "-b:a", "192k", "-map_metadata", "0"}, {}},
      {"two tracks, the second named and not default",
       [](SourceFacts& f) {
         // The track has to be added before sound[1] is touched. Only the tagged track gets its
         // metadata mapped, but both get a disposition, while the rows with one track expect none.
         f.sound.push_back(stream("audio", "aac"));
         f.sound[1].tagged = true;
         f.sound[1].disposition = "comment";
       },
       {"[aout]", "[aout1]"}, "o.mkv",
       {"-map", "[aout]", "-map", "[aout1]", "-c:a", "aac", "-b:a", "192k", "-disposition:a:0", "default",
        "-map_metadata:s:a:1", "0:s:a:1", "-disposition:a:1", "comment"},
       {}},
      {"cut subtitles and chapters, bitmap subtitles and a font into Matroska",
       [&](SourceFacts& f) {
         // The order matters. The subrip stream is the second subtitle of the source, so its
         // metadata comes from 0:s:s:1, although it is the first subtitle written and its text is
         // read from input 1. One -map 0:t takes both fonts.
         f.others = {stream("subtitle", "hdmv_pgs_subtitle"), named_subtitles, stream("attachment", "ttf"),
                     stream("attachment", "otf")};
         // The chapter file follows the source and one subtitle file, hence input 2; in the
         // QuickTime row, without subtitles, it is input 1. A source with chapters but no chapter
         // file gets -1, as ffmpeg would otherwise copy the uncut chapters by itself.
         f.chapters = chapters;
       },
       {"[aout]"}, "o.mkv",
       cat({aac, {"-map", "1:s", "-c:s:0", "srt", "-map_metadata:s:s:0", "0:s:s:1", "-disposition:s:0",
                  "default+forced", "-map_chapters", "2", "-map", "0:t", "-c:t", "copy", "-map_metadata:s:t",
                  "0:s:t"}}),
       {"未保留字幕流（hdmv_pgs_subtitle）"},
       {{1, named_subtitles, "cut1.srt", SubtitleFormat::Srt, "srt"}},
       "chapters.txt"},
      {"every chapter cut away", [&](SourceFacts& f) { f.chapters = chapters; }, {}, "o.mkv",
       {"-map_chapters", "-1"}, {}},
      {"subtitles and chapters into AVI",
       [&](SourceFacts& f) {
         f.others = {stream("subtitle", "subrip")};
         f.chapters = chapters;
       },
       {}, "o.avi", {"-map_chapters", "-1"}, {"未保留章节", "未保留字幕流（subrip）"}},
      {"QuickTime's chapter track goes with the chapters",
       [&](SourceFacts& f) {
         // No note is expected for this stream, since the chapters themselves are carried; the
         // tmcd data stream in the next row is named as lost.
         f.others = {stream("data", "bin_data")};
         f.chapters = chapters;
       },
       {}, "o.mp4", {"-map_chapters", "1"}, {}, {}, "chapters.txt"},
      {"a font, a timecode and cover art into MP4",
       [](SourceFacts& f) {
         StreamFacts cover = stream("video", "png");
         // The stream's type is still video, so this flag is what sets it apart as a cover
         // picture.
         cover.cover_art = true;
         f.others = {stream("attachment", "ttf"), stream("data", "tmcd"), cover};
       },
       {}, "o.mp4", {}, {"未保留附件（ttf）", "未保留数据流（tmcd）", "未保留封面图片"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SourceFacts src = source(0, {0});
    c.change(src);
    SideFiles side;
    side.subtitles = c.cut_subtitles;
    side.chapters = c.cut_chapters;
    const CarriedStreams got = carried_streams(src, c.labels, c.out, side);
    EXPECT_EQ(got.args, c.args);
    EXPECT_EQ(got.notes, c.notes);
  }
}

// The target depends on codec and container together: ass stays ass in Matroska but becomes
// mov_text in MP4, and mov_text becomes srt in Matroska. The o.MOV row shows that the case of the
// extension does not matter.
TEST(SideFiles, TextSubtitlesGoWhereTheContainerTakesThem) {
  const struct {
    const char* codec;
    const char* out;
    const char* want;
  } cases[] = {
      {"subrip", "o.mp4", "mov_text"}, {"ass", "o.MOV", "mov_text"},    {"mov_text", "o.m4v", "mov_text"},
      {"subrip", "o.mkv", "srt"},      {"ass", "o.mkv", "ass"},         {"ssa", "o.mkv", "ass"},
      {"mov_text", "o.mkv", "srt"},    {"webvtt", "o.mkv", "srt"},      {"subrip", "o.webm", "webvtt"},
      {"subrip", "o.avi", ""},         {"mov_text", "o.ts", ""},        {"subrip", "o.flv", ""},
      {"hdmv_pgs_subtitle", "o.mkv", ""}, {"dvd_subtitle", "o.mp4", ""}, {"dvb_subtitle", "o.mkv", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(carried_subtitle_codec(c.codec, c.out), c.want) << c.codec << " " << c.out;
}

// Inputs are numbered by their place on the command line: the source is 0, the subtitle files
// follow in list order and the chapters come last. The input numbers in the arguments of
// carried_streams rely on this order.
TEST(SideFiles, TheyFollowTheSourceAsInputsAndTheOutputEndsWithThePicture) {
  SideFiles side;
  side.subtitles = {{0, stream("subtitle", "subrip"), "a.srt", SubtitleFormat::Srt, "mov_text"},
                    {2, stream("subtitle", "ass"), "-b.ass", SubtitleFormat::Ass, "mov_text"}};
  side.chapters = "chapters.txt";
  side.picture_length = 2.32;
  Strings cmd = {"ffmpeg", "-i", "src.mp4"};
  add_side_inputs(cmd, side);
  // Has to follow the inputs: ffmpeg applies -t to the next file named, so before an -i it would
  // shorten that input instead of the output.
  add_output_end(cmd, side);
  // A name that starts with a dash is no option: it gets the folder in front
  // ("./-b.ass", ".\\-b.ass" on Windows).
  EXPECT_EQ(cmd, (Strings{"ffmpeg", "-i", "src.mp4", "-f", "srt", "-i", "a.srt", "-f", "ass", "-i",
                          tool_file_arg("-b.ass"), "-f", "ffmetadata", "-i", "chapters.txt", "-t", "2.320000"}));
  // The comparison above calls tool_file_arg on its expected side too, so it would also hold if
  // the name came back unchanged. This line makes sure that it does not.
  EXPECT_NE(tool_file_arg("-b.ass"), "-b.ass");
  // Without subtitles ffmpeg ends the output with the shorter stream itself.
  side.subtitles.clear();
  // The functions append to cmd, so it is emptied to see the end option alone. picture_length is
  // still 2.32, yet without subtitles it is not used.
  cmd.clear();
  add_output_end(cmd, side);
  EXPECT_EQ(cmd, Strings{"-shortest"});
}

TEST(VideoEncoding, KeepsWhatTheEncoderCanCarryAndNamesTheRest) {
  const Strings h264 = {"-c:v", "libx264", "-pix_fmt", "yuv420p"};
  const struct {
    const char* name;
    std::function<void(SourceFacts&)> change;
    // The container has a say as well: the same H.264 source gets -bf 0 for o.avi and no such
    // option for o.mp4.
    const char* out;
    Strings args;
    Strings notes;
  } cases[] = {
      {"8-bit 4:2:0 progressive H.264", [](SourceFacts&) {}, "o.mp4", h264, {}},
      {"10-bit H.264", [](SourceFacts& f) { f.pix_fmt = "yuv420p10le"; }, "o.mp4",
       {"-c:v", "libx264", "-pix_fmt", "yuv420p10le"}, {}},
      {"4:2:2 HEVC",
       [](SourceFacts& f) {
         f.encoder = {"libx265", "yuv420p"};
         // Kept in place of the encoder's own yuv420p, because libx265 can carry it. The expected
         // pools value is worked out at run time, as it depends on the processors of the machine.
         f.pix_fmt = "yuv422p10le";
       },
       "o.mkv",
       {"-c:v", "libx265", "-pix_fmt", "yuv422p10le", "-x265-params", "pools=" + std::to_string(allowed_processors())},
       {}},
      {"top field first", [](SourceFacts& f) { f.field_order = "tt"; }, "o.mp4",
       {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-flags", "+ildct+ilme", "-x264-params", "tff=1"}, {}},
      {"bottom field first", [](SourceFacts& f) { f.field_order = "bb"; }, "o.mp4",
       {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-flags", "+ildct+ilme", "-x264-params", "bff=1"}, {}},
      {"interlaced VP9 cannot stay so",
       [](SourceFacts& f) {
         f.encoder = {"libvpx-vp9", "yuv420p"};
         f.field_order = "tb";
       },
       "o.webm", {"-c:v", "libvpx-vp9", "-pix_fmt", "yuv420p"}, {"隔行扫描的画面按逐行编码"}},
      {"Motion JPEG into AVI",
       [](SourceFacts& f) {
         // The encoder is still set to libx264, but Motion JPEG going into AVI is encoded as mjpeg
         // again and keeps its yuvj422p format.
         f.picture.codec = "mjpeg";
         f.pix_fmt = "yuvj422p";
       },
       "o.avi", {"-c:v", "mjpeg", "-pix_fmt", "yuvj422p", "-q:v", "2"}, {}},
      {"H.264 into AVI", [](SourceFacts&) {}, "o.avi", {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-bf", "0"}, {}},
      {"AV1 at a speed of seconds", [](SourceFacts& f) { f.encoder = {"libaom-av1", "yuv420p"}; }, "o.mkv",
       {"-c:v", "libaom-av1", "-pix_fmt", "yuv420p", "-usage", "realtime", "-cpu-used", "8", "-row-mt", "1"}, {}},
      {"10-bit VP8 cannot stay so",
       [](SourceFacts& f) {
         f.encoder = {"libvpx", "yuv420p"};
         // Here the encoder cannot carry the source's format, so its own yuv420p is used and the
         // note names both formats.
         f.pix_fmt = "yuv420p10le";
       },
       "o.webm", {"-c:v", "libvpx", "-pix_fmt", "yuv420p"}, {"画面格式 yuv420p10le 按 yuv420p 编码"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SourceFacts src = source(0, {0});
    c.change(src);
    const VideoEncoding got = video_encoding(src, c.out);
    EXPECT_EQ(got.args, c.args);
    EXPECT_EQ(got.notes, c.notes);
  }
}

}  // namespace
}  // namespace vidprune
