#pragma once

namespace vidprune {

// Windows: declares the process system-DPI aware (SetProcessDpiAwareness(1) of
// shcore, or SetProcessDPIAware of user32 where shcore lacks it), ignoring the
// result. Other systems: nothing.
void declare_dpi_awareness();

}  // namespace vidprune
