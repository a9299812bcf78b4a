#pragma once
// The text of the one-line progress bar, fitted to the terminal.
#include <string>

namespace vidprune {

// "[####------] label" for the fraction (clamped to [0, 1]), at most
// columns - 1 terminal columns wide, so that the terminal never wraps it: the
// bar is 30 cells when there is room, narrows down to 10 cells for the
// label, then the label is cut (by whole characters; East Asian wide
// characters take two columns). Empty when not even a bar of one cell fits.
std::string progress_line(double fraction, const std::string& label, int columns);

}  // namespace vidprune
