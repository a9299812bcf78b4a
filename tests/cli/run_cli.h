#pragma once
// Test helper: vidprune-cli run as a child process, its output read as a
// script reads text (see text_mode).
#include <string>
#include <vector>

#include "media_tools/process/process.h"
#include "tests/tools/text_mode.h"

namespace vidprune::testing {

inline CmdResult run_cli(std::vector<std::string> args) {
  args.insert(args.begin(), VIDPRUNE_CLI);
  CmdResult r = run_cmd(args);
  r.out = text_mode(std::move(r.out));
  r.err = text_mode(std::move(r.err));
  return r;
}

}  // namespace vidprune::testing
