#pragma once
// The packets of sound streams, each with the checksum of its data, as one
// ffmpeg run lists them: every stream named copied into ffmpeg's frame
// checksum writer (framehash) on its output. The same reader as ffprobe's,
// at half its time on a long track, and a text read without JSON.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "edit_engine/smart/sound_copy_plan.h"
#include "media_tools/process/process.h"

namespace vidprune {

struct SoundListing {
  std::string time_base;  // "1/48000"
  std::int64_t sample_rate = 0;
  // The channel layout ("stereo", "2 channels") and the size and checksum of
  // the decoder's configuration: alike for streams coded alike by one encoder.
  std::string layout;
  std::string config;
  std::vector<SoundPacket> packets;  // in the order read
  std::vector<std::uint32_t> hashes;  // CRC32 of each packet's data
};

// One stream of a file: its path and how ffmpeg names the stream ("a:0").
using SoundStream = std::pair<std::string, std::string>;

// The options of an ffmpeg output that writes such a listing of the
// streams mapped to it, into `target` as ffmpeg is given it ("-" for its
// standard output, or a file's tool_file_arg).
std::vector<std::string> sound_listing_output(const std::string& target);

// Reads a listing that such an output wrote into a file, of `streams`
// streams, as parse_sound_listing does.
std::vector<SoundListing> read_sound_listing(const std::string& path, std::size_t streams);

// The listing's packets as an MP4 file keeps them: each as long as up to
// the next one's timestamp, the last one as long as it says (a fragmented
// MP4's packets say their own length, also before a hole).
void lengths_as_mp4_keeps_them(SoundListing& listing);

// Lists the streams in one run, in the order given (streams of one file
// named one after another are read through one input). A failed run throws
// ffmpeg's error text; an answer that cannot be read, a message.
std::vector<SoundListing> list_sound_packets(const std::vector<SoundStream>& streams, const CancelToken* cancel);

// Reads framehash's answer (CRC32, its second version) for `streams`
// streams. Throws std::runtime_error for a line it cannot read, a packet
// without a timestamp or a stream it does not name.
std::vector<SoundListing> parse_sound_listing(std::string_view text, std::size_t streams);

}  // namespace vidprune
