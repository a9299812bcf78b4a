#include "desktop_app/app/cli_command.h"

#include "media_tools/text/text.h"

namespace vidprune {

std::vector<std::string> cli_arguments(const std::string& video, const VideoSettings& settings,
                                       const RuleSet& rules) {
  std::vector<std::string> args{"vidprune-cli"};
  for (const TimeRange& r : rules.range_list) args.insert(args.end(), {"--range", format_shortest(r.start), format_shortest(r.end)});
  // Joined to its option: a negative time would read as an option of its own.
  for (double t : rules.frame_points) args.push_back("--frame=" + format_shortest(t));
  if (!settings.keep_audio) args.push_back("--no-audio");
  if (settings.copy_audio) args.push_back("--copy-audio");
  if (!settings.smart) args.push_back("--full");
  if (!settings.out_dir.empty()) args.insert(args.end(), {"--out", settings.out_dir});
  // After "--", a video whose name begins with "-" is still a video.
  args.insert(args.end(), {"--", video});
  return args;
}

}  // namespace vidprune
