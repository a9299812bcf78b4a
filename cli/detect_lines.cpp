/*
 * Joins a finding's fields with tabs, escaping only the video; fixed decimals give times one form,
 * so 1.5 is written as 1.500000.
 */
#include "cli/detect_lines.h"

#include "cli/output_lines.h"
#include "media_tools/text/text.h"

namespace vidprune {

std::string finding_line(const std::string& video, const Finding& f) {
  return escape_column(video) + '\t' + std::string(kind_name(f.kind)) + '\t' + format_fixed(f.start, 6) + '\t' +
         format_fixed(f.end, 6) + '\t' + std::to_string(f.first_frame) + '\t' + std::to_string(f.last_frame) + '\t' +
         format_fixed(f.score, 3) + '\n';
}

}  // namespace vidprune
