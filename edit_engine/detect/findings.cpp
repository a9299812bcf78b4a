/*
 * Translates finding kinds to and from their text names through one shared table, and turns
 * findings into the frame times and ranges to delete.
 */
#include "edit_engine/detect/findings.h"

#include <array>
#include <utility>

namespace vidprune {
namespace {

// A new kind needs a row here and a larger array size; without it kind_name gives an empty string
// and parsing rejects its name.
constexpr std::array<std::pair<FindingKind, std::string_view>, 6> NAMES = {{
    {FindingKind::Duplicate, "duplicate"},
    {FindingKind::Frozen, "frozen"},
    {FindingKind::Flash, "flash"},
    {FindingKind::Black, "black"},
    {FindingKind::Silence, "silence"},
    {FindingKind::Cut, "cut"},
}};

}  // namespace

std::string_view kind_name(FindingKind kind) {
  for (const auto& [k, name] : NAMES)
    if (k == kind) return name;
  return "";
}

std::optional<FindingKind> kind_from_name(std::string_view name) {
  for (const auto& [k, n] : NAMES)
    if (n == name) return k;
  return std::nullopt;
}

std::optional<std::set<FindingKind>> parse_kind_list(std::string_view text) {
  std::set<FindingKind> kinds;
  while (true) {
    const std::size_t comma = text.find(',');
    // Without a comma, substr takes the whole rest. Spaces are not trimmed, and "black," fails on
    // the empty name after its comma.
    const auto kind = kind_from_name(text.substr(0, comma));
    if (!kind) return std::nullopt;
    kinds.insert(*kind);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return kinds;
}

FindingRules rules_of(const std::vector<Finding>& findings) {
  FindingRules rules;
  for (const Finding& f : findings) {
    if (is_mark(f.kind)) continue;
    // Overlapping findings are not merged here.
    if (f.single_frame())
      rules.frames.push_back(f.start);
    else
      rules.ranges.push_back({f.start, f.end});
  }
  return rules;
}

}  // namespace vidprune
