// English through libflite and its voice cmu_us_slt, linked in where the build found them.
#pragma once

#include "Synthesizer.h"

namespace voicegen {

std::unique_ptr<Engine> makeFliteEngine();

} // namespace voicegen
