#include "edit_engine/smart/smart_sound.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numeric>
#include <stdexcept>

#include "edit_engine/jobs/job_steps.h"
#include "edit_engine/smart/parallel_runs.h"
#include "edit_engine/smart/sound_listing.h"
#include "media_tools/ffmpeg/probe.h"
#include "media_tools/ffmpeg/tool_path.h"
#include "media_tools/text/text.h"
#include "media_tools/text/utf8_path.h"

namespace vidprune {
namespace {

// Samples in one AAC frame (the low-complexity profile that ffmpeg's
// encoder writes; other profiles' settings differ and are encoded whole).
constexpr std::int64_t AAC_FRAME = 1024;

// How far a copied packet's time may lie from its plan: Matroska keeps
// milliseconds, the source's rounded once and the output's again.
constexpr double TIMESTAMP_SLACK = 0.0015;

// Pieces encoded in one run, an input of the source and an output each: a
// run's start costs as much as a few pieces (the longer command stays far
// within a Windows command line).
constexpr std::size_t PIECES_PER_RUN = 16;
// The batches of a track, and the tracks, run side by side.
constexpr std::size_t SOUND_LANES = 2;

std::string track_stream(const SoundTrack& track) { return "a:" + std::to_string(std::max(track.number, 0)); }

// A number of ticks of a `rate` clock as whole microseconds.
std::int64_t tick_us(std::int64_t ticks, std::int64_t rate) {
  return static_cast<std::int64_t>(std::llround(static_cast<double>(ticks) * 1e6 / static_cast<double>(rate)));
}

std::string us_text(std::int64_t us) { return format_fixed(static_cast<double>(us) / 1e6, 6); }

// What a decoder must be told of a file's only sound track to decode its
// frames: the same for the encoded pieces and the copied packets. (Not the
// configuration's bytes: other encoders write it in 2 bytes, ffmpeg's in 5,
// saying the same.)
std::string coding_of(const std::string& path, const CancelToken* cancel) {
  const nlohmann::json answer = run_ffprobe_json({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                                  "stream=sample_rate,profile,channels,channel_layout", "-of", "json",
                                                  tool_file_arg(path)},
                                                 cancel);
  try {
    const nlohmann::json& stream = answer.at("streams").at(0);
    return stream.value("profile", "") + "/" + stream.value("sample_rate", "") + "/" +
           std::to_string(stream.value("channels", 0)) + "/" + stream.value("channel_layout", "");
  } catch (const nlohmann::json::exception&) {
    throw std::runtime_error("ffprobe 的输出不是有效的 JSON");
  }
}

// Where an encoded piece's kept packets begin, in its own ticks: the
// encoder's priming is its first packet, one frame before 0, and a piece
// after a copied run first codes the frames it warms up on.
std::int64_t piece_first(const SoundEntry& e) { return e.first_entry ? -AAC_FRAME : WARM_UP * AAC_FRAME; }

// How many packets of the output an entry gives; `rest` for the last.
std::int64_t entry_packets(const SoundEntry& e, std::int64_t rest) {
  if (e.copy) return e.end - e.first;
  if (e.packets == 0) return rest;
  return e.packets + (e.first_entry ? 1 : 0);
}

}  // namespace

SmartSound::SmartSound(const std::string& src, const SourceFacts& facts, std::vector<SoundTrack> tracks,
                       std::vector<TimeRange> pieces, std::vector<std::string> encoder, bool copy,
                       const ScratchFolder& work)
    : src_(src), facts_(facts), tracks_(std::move(tracks)), pieces_(std::move(pieces)), encoder_(std::move(encoder)),
      copying_(copy), work_(work), plans_(tracks_.size()), listings_(tracks_.size()), lists_(tracks_.size()) {}

std::string SmartSound::copy_path(std::size_t t) const { return work_.file("sound" + std::to_string(t) + ".m4a"); }

std::string SmartSound::listing_path(std::size_t t) const { return work_.file("sound" + std::to_string(t) + ".crc"); }

std::string SmartSound::piece_path(std::size_t t, std::size_t e) const {
  return work_.file("sound" + std::to_string(t) + "_" + std::to_string(e) + ".m4a");
}

void SmartSound::prepare(const RunHooks& hooks) {
  if (!copying_ || pieces_.empty()) return;
  std::vector<std::size_t> aac;
  for (std::size_t t = 0; t < tracks_.size(); ++t)
    if (facts_.sound.at(static_cast<std::size_t>(std::max(tracks_[t].number, 0))).codec == "aac") aac.push_back(t);
  if (aac.empty()) return;
  // An MP4 track's clock is mostly its rate: its packets are listed as they
  // go into the copy, and that listing is the copy's own. Where the clock
  // is another, two outputs of one track change how ffmpeg times the copy
  // (it smooths the timestamps of each output by the same state): the
  // copy is made again by itself. Matroska's clock is milliseconds.
  const bool mp4 = facts_.packets && facts_.packets->container.find("mp4") != std::string::npos;
  copy_out(aac, mp4, hooks);
  for (std::size_t t : aac)
    if (mp4 && !read_listing(t)) {
      copy_out(aac, false, hooks);
      break;
    }
  std::vector<ParallelStep> steps;
  for (std::size_t t : aac)
    steps.push_back([this, t](const CancelToken& stop) { prepare_track(t, RunHooks{nullptr, &stop}); });
  run_in_parallel(steps, hooks.cancel_event, SOUND_LANES);
}

// Each track by itself, so that a seek in it lands on its own packets (in
// the source a seek is led by the picture's keyframes); with `listed`, its
// packets listed as they go in.
void SmartSound::copy_out(const std::vector<std::size_t>& aac, bool listed, const RunHooks& hooks) {
  std::vector<std::string> cmd = {"ffmpeg", "-y", "-copyts", "-i", tool_file_arg(src_)};
  for (std::size_t t : aac) {
    const std::string map = "0:" + track_stream(tracks_[t]);
    cmd.insert(cmd.end(), {"-map", map, "-c", "copy", "-f", "mp4", tool_file_arg(copy_path(t))});
    if (!listed) continue;
    const std::vector<std::string> listing = sound_listing_output(tool_file_arg(listing_path(t)));
    cmd.insert(cmd.end(), {"-map", map});
    cmd.insert(cmd.end(), listing.begin(), listing.end());
  }
  run_job_command(cmd, facts_.duration, hooks);
  for (std::size_t t : aac) listings_[t].reset();
}

// Whether the packets listed as they went into track t's copy are its
// own: on its clock, a sample a tick, with the lengths it keeps.
bool SmartSound::read_listing(std::size_t t) {
  SoundListing l = std::move(read_sound_listing(listing_path(t), 1).front());
  if (l.sample_rate <= 0 || l.time_base != "1/" + std::to_string(l.sample_rate)) return false;
  lengths_as_mp4_keeps_them(l);
  listings_[t] = std::move(l);
  return true;
}

void SmartSound::prepare_track(std::size_t t, const RunHooks& hooks) {
  plan_track(t, hooks);
  if (!plans_[t].entries.empty()) encode_pieces(t, hooks);
  if (!plans_[t].entries.empty()) lists_[t] = write_list(t);
}

void SmartSound::plan_track(std::size_t t, const RunHooks& hooks) {
  // The copy's listing, read as it was made or else by a run of its own.
  const bool same_clock = listings_[t].has_value();
  SoundListing l = same_clock ? std::move(*listings_[t])
                              : std::move(list_sound_packets({{copy_path(t), "a:0"}}, hooks.cancel_event).front());
  Track& track = plans_[t];
  track.rate = l.sample_rate;
  // Timestamps in samples, or the plan's ticks would not be the packets'.
  if (track.rate <= 0 || l.time_base != "1/" + std::to_string(track.rate)) return;
  // The cut is on the file's timeline, the packets on its clock, which
  // starts where the file does.
  const double start = facts_.packets ? facts_.packets->container_start : 0.0;
  std::vector<TickSpan> ticks;
  for (const TimeRange& p : pieces_)
    ticks.push_back({std::llround((start + p.start) * static_cast<double>(track.rate)),
                     std::llround((start + p.end) * static_cast<double>(track.rate))});
  track.packets = std::move(l.packets);
  track.hashes = std::move(l.hashes);
  // The full job closes no gap under a millisecond (SOUND_BY_TIMESTAMPS).
  const std::int64_t slack = track.rate / 1000 - 1;
  auto entries = plan_sound_copy(track.packets, ticks, AAC_FRAME, slack);
  if (!entries) return;
  const auto pieces = std::count_if(entries->begin(), entries->end(), [](const SoundEntry& e) { return !e.copy; });
  if (!copied_sound_pays(static_cast<double>(pieces), facts_.duration)) return;
  track.coding = coding_of(copy_path(t), hooks.cancel_event);
  // Where the copy keeps the source's clock the pieces decode the same
  // packets at the same instants from it, which opens faster than a long
  // source with its picture.
  track.pieces_from_copy = same_clock;
  track.entries = std::move(*entries);
}

// The pieces in batches side by side; then each is checked against its
// plan, and all of them against the source's coding.
void SmartSound::encode_pieces(std::size_t t, const RunHooks& hooks) {
  Track& track = plans_[t];
  std::vector<std::size_t> encoded;
  for (std::size_t e = 0; e < track.entries.size(); ++e)
    if (!track.entries[e].copy) encoded.push_back(e);
  std::vector<PieceFacts> facts(track.entries.size());
  std::vector<ParallelStep> batches;
  for (std::size_t from = 0; from < encoded.size(); from += PIECES_PER_RUN) {
    const std::span<const std::size_t> batch =
        std::span(encoded).subspan(from, std::min(PIECES_PER_RUN, encoded.size() - from));
    batches.push_back([this, t, batch, &facts](const CancelToken& stop) {
      encode_batch(t, batch, facts, RunHooks{nullptr, &stop});
    });
  }
  run_in_parallel(batches, hooks.cancel_event, SOUND_LANES);
  // Coded otherwise than the source (another profile, rate or channel
  // layout): the track is encoded whole. One encoder made every piece of
  // the track, so pieces whose configuration, rate and layout are the
  // first one's are coded as it is.
  const std::string& format = facts[encoded.front()].format;
  const bool alike = std::all_of(encoded.begin(), encoded.end(), [&](std::size_t e) { return facts[e].format == format; });
  if (!alike || coding_of(piece_path(t, encoded.front()), hooks.cancel_event) != track.coding) {
    track.entries.clear();
    return;
  }
  if (!std::all_of(encoded.begin(), encoded.end(), [&](std::size_t e) { return facts[e].as_planned; }))
    throw std::runtime_error("重编码的声音片段与计划不符");
}

// The pieces of a batch in one run, each from a second before its sound
// (from the track's copy or the source), then listed in one more.
void SmartSound::encode_batch(std::size_t t, std::span<const std::size_t> batch, std::vector<PieceFacts>& facts,
                              const RunHooks& hooks) const {
  const Track& track = plans_[t];
  // Seeks on instants that are whole samples and whole microseconds.
  const std::int64_t step = track.rate / std::gcd(track.rate, std::int64_t{1'000'000});
  std::vector<std::string> cmd = {"ffmpeg", "-y", "-copyts"};
  std::string graph;
  std::vector<std::string> outputs;
  for (std::size_t k = 0; k < batch.size(); ++k) {
    const std::size_t e = batch[k];
    const std::int64_t seek =
        std::max<std::int64_t>(0, (track.entries[e].content.front().start - track.rate) / step * step);
    if (seek > 0) cmd.insert(cmd.end(), {"-ss", us_text(tick_us(seek, track.rate))});
    cmd.insert(cmd.end(), {"-i", tool_file_arg(track.pieces_from_copy ? copy_path(t) : src_)});
    graph += (k > 0 ? ";" : "") + piece_graph(t, e, k, seek);
    outputs.insert(outputs.end(), {"-map", "[p" + std::to_string(k) + "]"});
    outputs.insert(outputs.end(), encoder_.begin(), encoder_.end());
    outputs.insert(outputs.end(), {"-f", "mp4", tool_file_arg(piece_path(t, e))});
  }
  cmd.insert(cmd.end(), {"-filter_complex", graph});
  cmd.insert(cmd.end(), outputs.begin(), outputs.end());
  run_job_command(cmd, 1.0, hooks);

  std::vector<SoundStream> streams;
  for (std::size_t e : batch) streams.push_back({piece_path(t, e), "a:0"});
  const std::vector<SoundListing> got = list_sound_packets(streams, hooks.cancel_event);
  for (std::size_t k = 0; k < batch.size(); ++k) {
    const SoundEntry& entry = track.entries[batch[k]];
    const SoundListing& piece = got[k];
    const std::int64_t needed = entry.packets == 0 ? WARM_UP + 2 : entry.packets + (entry.first_entry ? 0 : WARM_UP) + 1;
    facts[batch[k]] = {std::to_string(piece.sample_rate) + "/" + piece.layout + "/" + piece.config,
                       std::ssize(piece.packets) >= needed && piece.packets.front().pts == -AAC_FRAME};
  }
}

// A piece's sound, read by input `input` from `seek` on, laid by its
// timestamps as the full job lays it (SOUND_BY_TIMESTAMPS), its stretches
// cut in samples; labelled [p<input>].
std::string SmartSound::piece_graph(std::size_t t, std::size_t e, std::size_t input, std::int64_t seek) const {
  const std::vector<TickSpan>& content = plans_[t].entries[e].content;
  const std::string p = "p" + std::to_string(input);
  const std::size_t n = content.size();
  const std::string stream = plans_[t].pieces_from_copy ? "a:0" : track_stream(tracks_[t]);
  std::string graph = "[" + std::to_string(input) + ":" + stream + "]" + SOUND_BY_TIMESTAMPS +
                      ":first_pts=" + std::to_string(seek);
  // SOUND_BY_TIMESTAMPS starts at 0; a later first_pts overrides it.
  graph += n > 1 ? ",asplit=" + std::to_string(n) : std::string();
  for (std::size_t i = 0; i < n && n > 1; ++i) graph += "[" + p + "s" + std::to_string(i) + "]";
  std::string joined;
  for (std::size_t i = 0; i < n; ++i) {
    const TickSpan& c = content[i];
    graph += (n > 1 ? ";[" + p + "s" + std::to_string(i) + "]" : std::string(",")) + "atrim=start_pts=" +
             std::to_string(c.start) + ":end_pts=" + std::to_string(c.end) + ",asetpts=PTS-STARTPTS" +
             (c.muted ? ",volume=0" : "");
    graph += n > 1 ? "[" + p + "c" + std::to_string(i) + "]" : "[" + p + "]";
    joined += "[" + p + "c" + std::to_string(i) + "]";
  }
  if (n > 1) graph += ";" + joined + "concat=n=" + std::to_string(n) + ":v=0:a=1[" + p + "]";
  return graph;
}

// The concat list of a copied track. The demuxer times an entry's packets
// from its in point, which lies half a frame into the entry's first packet
// (a seek to it lands on that packet), so the entry starts half a frame
// after its first packet's place; every start is a whole number of
// microseconds rounded from a whole number of samples, so that each packet
// comes out on its planned sample.
std::string SmartSound::write_list(std::size_t t) const {
  const Track& track = plans_[t];
  const std::int64_t half = AAC_FRAME / 2;
  const auto start_of = [&](const SoundEntry& e) { return e.first_entry ? 0 : tick_us(e.out + half, track.rate); };
  const std::string list = work_.file("sound" + std::to_string(t) + ".ffconcat");
  std::ofstream out(native_path(list), std::ios::binary);
  out << "ffconcat version 1.0\n";
  for (std::size_t e = 0; e < track.entries.size(); ++e) {
    const SoundEntry& entry = track.entries[e];
    if (entry.copy) {
      out << "file sound" << t << ".m4a\ninpoint " << us_text(tick_us(track.packets[entry.first].pts + half, track.rate))
          << "\noutpoint " << us_text(tick_us(track.packets[entry.end - 1].pts + half, track.rate)) << "\n";
    } else {
      out << "file sound" << t << "_" << e << ".m4a\n";
      if (!entry.first_entry) out << "inpoint " << us_text(tick_us(piece_first(entry) + half, track.rate)) << "\n";
      if (entry.packets > 0)
        out << "outpoint "
            << us_text(tick_us(piece_first(entry) + (entry_packets(entry, 0) - 1) * AAC_FRAME + half, track.rate))
            << "\n";
    }
    if (e + 1 < track.entries.size())
      out << "duration " << us_text(start_of(track.entries[e + 1]) - start_of(entry)) << "\n";
  }
  if (!out) throw std::runtime_error("无法写入片段列表");
  return list;
}

void SmartSound::check(const std::string& out_path, const RunHooks& hooks) const {
  if (std::none_of(lists_.begin(), lists_.end(), [](const std::string& l) { return !l.empty(); })) return;
  run_in_parallel({[&](const CancelToken& stop) { check_packets(out_path, &stop); },
                   [&](const CancelToken& stop) { check_seams(out_path, &stop); }},
                  hooks.cancel_event, 2);
}

void SmartSound::check_packets(const std::string& out_path, const CancelToken* cancel) const {
  std::vector<SoundStream> streams;
  for (std::size_t t = 0; t < tracks_.size(); ++t)
    if (copied(t)) streams.push_back({out_path, "a:" + std::to_string(t)});
  const std::vector<SoundListing> listed = list_sound_packets(streams, cancel);
  std::size_t next = 0;
  for (std::size_t t = 0; t < tracks_.size(); ++t) {
    if (!copied(t)) continue;
    const Track& track = plans_[t];
    const SoundListing& got = listed[next++];
    const double tick = ratio_value(got.time_base);
    if (tick <= 0 || got.packets.empty()) throw SoundCopyFailure("复制的声音包数与计划不符");
    // Each packet's time after the output's first one (the encoder's
    // priming, one frame before 0; a Matroska output moves every stream by
    // that much), against the plan.
    const auto off_plan = [&](std::size_t i, std::int64_t planned) {
      const double got_s = static_cast<double>(got.packets[i].pts - got.packets[0].pts) * tick;
      return std::abs(got_s - static_cast<double>(planned + AAC_FRAME) / static_cast<double>(track.rate)) >
             TIMESTAMP_SLACK;
    };
    std::int64_t at = 0;  // packet of the output
    for (const SoundEntry& entry : track.entries) {
      const std::int64_t n = entry_packets(entry, std::ssize(got.packets) - at);
      const std::int64_t first_pts = entry.first_entry ? -AAC_FRAME : entry.out;
      if (n <= 0 || at + n > std::ssize(got.packets)) throw SoundCopyFailure("复制的声音包数与计划不符");
      for (std::int64_t k = 0; k < n; ++k) {
        const std::size_t i = static_cast<std::size_t>(at + k);
        if (entry.packets == 0 && !entry.copy && k > 0) break;  // the last piece's end is the encoder's
        if (off_plan(i, first_pts + k * AAC_FRAME)) throw SoundCopyFailure("复制的声音时间戳与计划不符");
        if (entry.copy && got.hashes[i] != track.hashes[static_cast<std::size_t>(entry.first + k)])
          throw SoundCopyFailure("复制的声音包与源不同");
      }
      at += n;
    }
    if (at != std::ssize(got.packets)) throw SoundCopyFailure("复制的声音包数与计划不符");
  }
}

// The seams around every encoded piece, from a frame before to a frame
// after, decoded in one run.
void SmartSound::check_seams(const std::string& out_path, const CancelToken* cancel) const {
  std::vector<std::string> decode = {"ffmpeg", "-xerror"};
  std::vector<std::string> maps;
  for (std::size_t t = 0; t < tracks_.size(); ++t) {
    if (!copied(t)) continue;
    const Track& track = plans_[t];
    for (const SoundEntry& entry : track.entries) {
      if (entry.copy) continue;
      const std::int64_t from = std::max<std::int64_t>(0, entry.out - 2 * AAC_FRAME);
      const std::int64_t to = entry.out + (entry.packets == 0 ? 8 : entry.packets + 2) * AAC_FRAME;
      decode.insert(decode.end(), {"-ss", us_text(tick_us(from, track.rate)), "-t",
                                   us_text(tick_us(to - from, track.rate)), "-i", tool_file_arg(out_path)});
      maps.insert(maps.end(), {"-map", std::to_string(maps.size() / 2) + ":a:" + std::to_string(t)});
    }
  }
  decode.insert(decode.end(), maps.begin(), maps.end());
  decode.insert(decode.end(), {"-f", "null", "-"});
  try {
    run_job_command(decode, 1.0, RunHooks{nullptr, cancel});
  } catch (const std::runtime_error& e) {
    if (cancel && cancel->cancelled()) throw;
    throw SoundCopyFailure(std::string("复制的声音解码出错：") + e.what());
  }
}

}  // namespace vidprune
