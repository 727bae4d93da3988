// The engines of libespeak-ng: its own formant voices, and MBROLA's diphone voices that it
// drives where the mbrola program and a voice database are installed.
#pragma once

#include "Synthesizer.h"

namespace voicegen {

// Every language espeak-ng has a voice for. A phrase's pronunciation (phonemes between [[ and
// ]]) is given in place of its text.
std::unique_ptr<Engine> makeEspeakEngine();

// English, German and French, through espeak-ng's mb-* voices and the mbrola program. A phrase
// for which MBROLA warns of a diphone its database lacks (a gap in the sound) has a problem.
std::unique_ptr<Engine> makeMbrolaEngine();

} // namespace voicegen
