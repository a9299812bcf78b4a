/*
 * Checks how ffprobe's JSON answer becomes media facts. The first tests run the real ffprobe on
 * fixture videos. The ProbeScripted tests install a fake ffprobe that prints a given answer, which
 * goes through probe_media to the accessor under test, so a script has to be installed before the
 * probe runs. The last tests build MediaFacts from JSON directly or call choose_encoder. Accessors
 * fail on their own: an answer without a duration still gives a frame rate or a codec.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "media_tools/ffmpeg/probe.h"
#include "tests/media_tools/error_of.h"
#include "tests/tools/fake_tools.h"

namespace vidprune {
namespace {

const std::string FIXTURES = VIDPRUNE_FIXTURE_DIR;

// ---- the real ffprobe on generated videos ----

TEST(ProbeRealFiles, ReadsDurationRateCodecAndPictureSize) {
  struct Case {
    std::string file;
    double duration, fps;
    std::string codec;
    int width, height;
  };
  const Case cases[] = {
      {"plain.mp4", 5.0, 25.0, "h264", 320, 240},
      {"noaudio.mp4", 4.0, 25.0, "h264", 320, 240},
      {"ntsc.mp4", 3.0, 30000.0 / 1001.0, "h264", 640, 360},
      {"audiofirst.mkv", 2.0, 24.0, "h264", 320, 240},  // the first stream is audio
      {"audioonly.m4a", 2.0, 25.0, "h264", 0, 0},       // no video: the fallbacks
      {"目录 含空格/视频 片段.mp4", 2.0, 25.0, "h264", 320, 240},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const MediaFacts facts = probe_media(FIXTURES + "/" + c.file);
    // The container's duration may differ a little from the nominal one, so it gets a tolerance.
    // The rate gets none: it has to equal the double that dividing ffprobe's fraction gives, such
    // as 30000.0 / 1001.0.
    EXPECT_NEAR(facts.duration(), c.duration, 0.1);
    EXPECT_EQ(facts.avg_fps(), c.fps);
    EXPECT_EQ(facts.vcodec(), c.codec);
    EXPECT_EQ(facts.width(), c.width);
    EXPECT_EQ(facts.height(), c.height);
  }
  EXPECT_EQ(probe_media(FIXTURES + "/ntsc.mp4").avg_fps(), 29.97002997002997);
}

TEST(ProbeRealFiles, AFileFfprobeCannotOpenFailsWithFfprobesOwnText) {
  const std::string path = FIXTURES + "/no such file.mp4";
  const std::string message = error_of([&] { probe_media(path); });
  EXPECT_NE(message.find(path), std::string::npos) << message;
  EXPECT_NE(message.find("No such file or directory"), std::string::npos) << message;
  EXPECT_EQ(message.back(), '\n') << "the text is passed on untrimmed";
}

// ---- a fake ffprobe printing scripted output ----

class ProbeScripted : public ::testing::Test {
 protected:
  // ffprobe prints `json` and ends well. The script takes C escapes on one line.
  void answer(const std::string& json) {
    std::string line;
    for (const char c : json) line += c == '\\' ? "\\\\" : c == '\n' ? "\\n" : std::string(1, c);
    tools.install("ffprobe", "out " + line + "\n");
  }

  // The facts of the scripted answer.
  static MediaFacts facts() { return probe_media("x.mp4"); }

  testing::FakeTools tools;
};

TEST_F(ProbeScripted, RunsTheEightTextCommand) {
  tools.install("ffprobe",
                "args " + tools.file("args.json") +
                    "\nout {\"format\": {\"duration\": \"1.0\"}, \"streams\": [{\"codec_type\": \"video\", "
                    "\"codec_name\": \"h264\", \"avg_frame_rate\": \"25/1\"}]}\n");
  probe_media("a b.mp4");
  ffprobe_json("视频.mkv", "format=size");
  using Args = std::vector<std::string>;
  // Seven arguments each, eight with the program name, which the recorded lists leave out. A path
  // with a blank or with Chinese characters stays one argument.
  const std::vector<Args> want = {
      {"-v", "error", "-show_entries",
       "format=duration,format_name,start_time:format_tags=creation_time,title:stream=codec_type,codec_name,"
       "avg_frame_rate,width,height,pix_fmt,field_order,start_time,nb_frames:stream_disposition=attached_pic,default,forced,"
       "dub,original,comment,hearing_impaired,visual_impaired:stream_tags=language,title:chapter=start_time,"
       "end_time:chapter_tags=title",
       "-of", "json", "a b.mp4"},
      {"-v", "error", "-show_entries", "format=size", "-of", "json", "视频.mkv"},
  };
  // Both runs record into the same args.json, one list per run in the order of the calls.
  EXPECT_EQ(tools.recorded_args("args.json"), want);
}

TEST_F(ProbeScripted, AFailedRunCarriesTheWholeErrorTextDecoded) {
  // Invalid UTF-8 is dropped; blanks and line ends stay.
  tools.install("ffprobe", "err  x.mp4: Invalid data\\xff found\\r\\n\\n\nexit 1\n");
  // In the script the first blank after err only separates; the second is text and has to come
  // back, as do the three line-end characters.
  EXPECT_EQ(error_of([] { ffprobe_json("x.mp4", "format=duration"); }), " x.mp4: Invalid data found\r\n\n");
  tools.install("ffprobe", "out {}\nexit 2\n");
  // Nothing was written to stderr, so the message is empty although the run failed.
  EXPECT_EQ(error_of([] { facts(); }), "");
}

TEST_F(ProbeScripted, OutputThatIsNotJsonIsAnError) {
  // The last text is two complete values: parsing must go on to the end of the output and not stop
  // after the first.
  for (const std::string text : {"", "{\"format\": ", "not json", "{} {}"}) {
    answer(text);
    EXPECT_NE(error_of([] { ffprobe_json("x.mp4", "format=duration"); }), "") << text;
  }
}

TEST_F(ProbeScripted, DurationIsTheDecimalTextOfFormatDuration) {
  struct Case {
    std::string json;
    double seconds;
  };
  // Blanks and line ends around the number, a leading plus and an exponent are accepted, and so is
  // a JSON number in place of text.
  const Case cases[] = {
      {R"({"format": {"duration": "12.345000"}})", 12.345},
      {R"({"format": {"duration": " 7.5\n"}})", 7.5},
      {R"({"format": {"duration": "+2"}})", 2.0},
      {R"({"format": {"duration": "1e1"}})", 10.0},
      {R"({"format": {"duration": 3.25}})", 3.25},
  };
  for (const Case& c : cases) {
    answer(c.json);
    EXPECT_EQ(facts().duration(), c.seconds) << c.json;
  }
}

TEST_F(ProbeScripted, DurationThatIsMissingOrNotANumberIsAnError) {
  // C's strtod would take nan and inf, and would read 12s as 12; here all three are refused. One
  // leading plus is fine, but not before a second sign as in +-1.
  for (const std::string json :
       {R"({})", R"([])", R"({"format": {}})", R"({"format": {"duration": "N/A"}})",
        R"({"format": {"duration": ""}})", R"({"format": {"duration": "12s"}})",
        R"({"format": {"duration": "nan"}})", R"({"format": {"duration": "inf"}})",
        R"({"format": {"duration": "+-1"}})", R"({"format": {"duration": null}})",
        R"({"format": {"duration": true}})"}) {
    answer(json);
    EXPECT_NE(error_of([] { facts().duration(); }), "") << json;
  }
}

TEST_F(ProbeScripted, FrameRateOfTheFirstVideoStream) {
  struct Case {
    std::string streams;  // the JSON array
    double fps;
  };
  // The rate goes in as raw JSON, so text brings its own quotes, and a bare number or null can be
  // tried too.
  const auto video = [](const std::string& rate) {
    return R"([{"codec_type": "video", "avg_frame_rate": )" + rate + "}]";
  };
  // A readable fraction gives its quotient, a video stream without the member counts as 0/1 and
  // gives 0, and an unreadable rate or no video stream gives 25. Only a denominator that is
  // exactly "0", blanks included in the comparison, is replaced by 1: 5/0 becomes 5/1 = 5 and 0/0
  // becomes 0, while "5/ 0" and 5/00 remain divisions by zero and end at 25.
  const Case cases[] = {
      {video(R"("30000/1001")"), 29.97002997002997},
      {video(R"("25/1")"), 25.0},
      {video(R"("0/0")"), 0.0},        // ffprobe's "no average rate"
      {video(R"("5/0")"), 5.0},        // a denominator of exactly "0" counts as 1
      {video(R"(" 30000 / 1001 ")"), 29.97002997002997},
      {video(R"("-5/2")"), -2.5},
      {video(R"("+5/2")"), 2.5},
      {video(R"("5/00")"), 25.0},      // a real zero denominator
      {video(R"("5/ 0")"), 25.0},
      {video(R"("30")"), 25.0},
      {video(R"("abc")"), 25.0},
      {video(R"("1/2/3")"), 25.0},
      {video(R"("1.5/1")"), 25.0},
      {video(R"("/1")"), 25.0},
      {video("25"), 25.0},             // not text
      {video("null"), 25.0},
      {R"([{"codec_type": "video"}])", 0.0},  // missing: "0/1"
      {R"([])", 25.0},
      {R"([{"codec_type": "audio", "avg_frame_rate": "0/0"}])", 25.0},
      {R"([{"codec_type": "Video", "avg_frame_rate": "30/1"}])", 25.0},  // exactly "video"
      {R"([{"codec_type": "audio", "avg_frame_rate": "0/0"}, {"codec_type": "video", "avg_frame_rate": "24/1"},
          {"codec_type": "video", "avg_frame_rate": "60/1"}])", 24.0},
  };
  for (const Case& c : cases) {
    answer(R"({"streams": )" + c.streams + "}");
    EXPECT_EQ(facts().avg_fps(), c.fps) << c.streams;
  }
  answer("{}");
  EXPECT_EQ(facts().avg_fps(), 25.0) << "no streams member";
}

TEST_F(ProbeScripted, CodecOfTheFirstVideoStreamInLowerCase) {
  struct Case {
    std::string streams;
    std::string codec;
  };
  const Case cases[] = {
      {R"([{"codec_type": "video", "codec_name": "hevc"}])", "hevc"},
      {R"([{"codec_type": "video", "codec_name": "H264"}])", "h264"},
      {R"([{"codec_type": "audio", "codec_name": "aac"}, {"codec_type": "video", "codec_name": "VP9"}])", "vp9"},
      {R"([{"codec_type": "audio", "codec_name": "aac"}])", "h264"},  // no video
      {R"([])", "h264"},
  };
  for (const Case& c : cases) {
    answer(R"({"streams": )" + c.streams + "}");
    EXPECT_EQ(facts().vcodec(), c.codec) << c.streams;
  }
  // The h264 fallback is for answers without a video stream. A video stream whose codec_name is
  // absent or not text is an error, unlike an absent frame rate, which gives 0.
  for (const std::string streams : {R"([{"codec_type": "video"}])", R"([{"codec_type": "video", "codec_name": 7}])"}) {
    answer(R"({"streams": )" + streams + "}");
    EXPECT_NE(error_of([] { facts().vcodec(); }), "") << streams;
  }
}

TEST(MediaFactsStreams, EachStreamAndChapterWithItsStartAfterTheContainersDispositionAndTags) {
  // A QuickTime-like answer: the file starts at 10 s, its picture 21 ms later,
  // the second sound track half a second later still.
  const MediaFacts facts(nlohmann::json::parse(R"({
    "format": {"start_time": "10.000000", "tags": {"creation_time": "2024-05-01T10:00:00.000000Z"}},
    "streams": [
      {"codec_type": "video", "codec_name": "h264", "start_time": "10.021000", "nb_frames": "75",
       "disposition": {"default": 1, "attached_pic": 0, "forced": 0}},
      {"codec_type": "audio", "codec_name": "aac", "start_time": "10.000000",
       "disposition": {"default": 1}, "tags": {"language": "eng"}},
      {"codec_type": "audio", "codec_name": "aac", "start_time": "10.521000",
       "disposition": {"default": 0, "comment": 1}, "tags": {"language": "und", "title": "Mic"}},
      {"codec_type": "subtitle", "codec_name": "mov_text", "start_time": "N/A", "tags": {"language": "und"}},
      {"codec_type": "video", "codec_name": "png", "disposition": {"attached_pic": 1}},
      {"codec_name": "bin_data"}
    ],
    "chapters": [{"start_time": "10.000000", "end_time": "11.500000", "tags": {"title": "One"}},
                 {"start_time": "11.500000", "end_time": "13.000000"}]
  })"));
  // Starts are relative to the container's: 10.021 - 10 = 0.021 and 10.521 - 10 = 0.521. A start
  // that is N/A or absent gives 0, not -10. The disposition names the flag that is set, or is "0"
  // when there is none; attached_pic shows in cover_art instead. The language und alone does not
  // make a stream tagged, but a title beside it does. A stream without a codec_type is "data".
  const std::vector<StreamFacts> want = {
      {"video", "h264", 0.021, "default", false, false, 75},
      {"audio", "aac", 0.0, "default", false, true, 0},
      {"audio", "aac", 0.521, "comment", false, true, 0},
      {"subtitle", "mov_text", 0.0, "0", false, false, 0},
      {"video", "png", 0.0, "0", true, false, 0},
      {"data", "bin_data", 0.0, "0", false, false, 0},
  };
  const std::vector<StreamFacts> got = facts.streams();
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].type, want[i].type);
    EXPECT_EQ(got[i].codec, want[i].codec);
    EXPECT_NEAR(got[i].start, want[i].start, 1e-9);
    EXPECT_EQ(got[i].disposition, want[i].disposition);
    EXPECT_EQ(got[i].cover_art, want[i].cover_art);
    EXPECT_EQ(got[i].tagged, want[i].tagged);
    EXPECT_EQ(got[i].frames, want[i].frames);
  }
  // Chapters on the streams' timeline, a missing title as "".
  const std::vector<ChapterFacts> chapters = facts.chapters();
  ASSERT_EQ(chapters.size(), 2u);
  // Shifted by the same 10 s as the streams: 11.5 - 10 = 1.5 and 13 - 10 = 3.
  EXPECT_NEAR(chapters[0].start, 0.0, 1e-9);
  EXPECT_NEAR(chapters[0].end, 1.5, 1e-9);
  EXPECT_EQ(chapters[0].title, "One");
  EXPECT_NEAR(chapters[1].start, 1.5, 1e-9);
  EXPECT_NEAR(chapters[1].end, 3.0, 1e-9);
  EXPECT_EQ(chapters[1].title, "");
  // The creation_time among the format's tags is enough.
  EXPECT_TRUE(facts.has_file_tags());
  const MediaFacts bare(nlohmann::json::parse(R"({"format": {}, "streams": []})"));
  // An absent chapters member means no chapters and is no error.
  EXPECT_TRUE(bare.chapters().empty());
  EXPECT_FALSE(bare.has_file_tags());
}

TEST(ChooseEncoder, PicksByTheLowerCasedCodec) {
  // Case is ignored but nothing is trimmed: " hevc" with its leading blank matches no known name
  // and gets libx264, as do prores and the empty name.
  const std::pair<std::string, EncoderChoice> cases[] = {
      {"h264", {"libx264", "yuv420p"}},     {"H264", {"libx264", "yuv420p"}},
      {"mpeg4", {"libx264", "yuv420p"}},    {"hevc", {"libx265", "yuv420p"}},
      {"H265", {"libx265", "yuv420p"}},     {"vp9", {"libvpx-vp9", "yuv420p"}},
      {"AV1", {"libaom-av1", "yuv420p"}},   {"prores", {"libx264", "yuv420p"}},
      {"", {"libx264", "yuv420p"}},         {" hevc", {"libx264", "yuv420p"}},
      {"VP8", {"libvpx", "yuv420p"}},
  };
  for (const auto& [codec, want] : cases) EXPECT_EQ(choose_encoder(codec), want) << codec;
}

}  // namespace
}  // namespace vidprune
