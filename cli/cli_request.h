#pragma once
// What a vidprune-cli command line asks for, read the way the desktop
// program's rule lists read their entries.
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "edit_engine/detect/findings.h"
#include "edit_engine/rules/time_ranges.h"

namespace vidprune {

// The range list's bound when no video is known yet.
inline constexpr double NO_DURATION_BOUND = 1000000000.0;

struct CliRequest {
  std::vector<TimeRange> ranges;  // normalised
  std::vector<double> frames;     // ascending, distinct, not clamped
  bool keep_audio = true;
  bool copy_audio = false;
  bool smart = true;  // smart rendering unless --full
  bool smart_by_name = false;  // --smart: wherever it can run, even where the full job is faster
  std::optional<std::string> out_dir;  // none: each video's own folder
  std::set<FindingKind> detect;  // kinds whose findings join the rules
  bool detect_only = false;      // print the findings, edit nothing
  std::vector<std::string> videos;
};

// A command line that cannot be run; what() says why, in the user's words.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The rules from the texts of --range START END (the texts in pairs) and
// --frame TIME. Throws UsageError naming the argument that cannot be read,
// and for a negative TIME.
std::vector<TimeRange> collect_ranges(const std::vector<std::string>& texts);
std::vector<double> collect_frames(const std::vector<std::string>& texts);

// The kinds of --detect KINDS. Throws UsageError for an unknown kind.
std::set<FindingKind> collect_kinds(const std::string& text);

// Reads the whole command line. Throws UsageError; returns no value when
// the help text was asked for (and printed).
std::optional<CliRequest> parse_cli(int argc, char** argv);

}  // namespace vidprune
