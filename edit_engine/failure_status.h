#pragma once
// What a failed video's task row says: "失败：" and the one line of the
// failure's message that tells why, not the facts about the input that
// ffmpeg prints before it ("Duration: …", "Stream #0:0 …") nor its closing
// words ("Conversion failed!"). The message in full goes to the tooltip.
#include <string>
#include <string_view>

namespace vidprune {

inline constexpr const char* STATUS_FAILED_PREFIX = "失败：";

// The line of a job's failure message that explains it, trimmed, without a
// leading "[component @ 0x…] " tag; the first line when none stands out.
std::string failure_reason(std::string_view message);

// "失败：" and the reason, cut to `max_chars` code points in all.
std::string failure_status(std::string_view message, std::size_t max_chars);

}  // namespace vidprune
