// Builds without a sound library: playback keeps time without sound.
#include "playback/audio_output.h"

namespace vidprune {

std::unique_ptr<AudioOutput> open_audio_output() { return std::make_unique<SilentOutput>(); }

}  // namespace vidprune
