// The engines that are programs: Open JTalk for Japanese and Pico for German, French, Spanish and
// Italian. Each is run without a shell, once per phrase and several at a time, with the words on
// its standard input and a WAV file of its own to write.
#pragma once

#include "Synthesizer.h"

namespace voicegen {

// open_jtalk from the PATH, with the NAIST dictionary of Debian's open-jtalk-mecab-naist-jdic and
// the voice nitech_jp_atr503_m001, looked for under hts-voice/ in the data folders
// ($XDG_DATA_HOME, then $XDG_DATA_DIRS: /usr/local/share, /usr/share).
std::unique_ptr<Engine> makeOpenJTalkEngine();

// pico2wave from the PATH, with its language files in /usr/share/pico/lang, where it reads them.
std::unique_ptr<Engine> makePicoEngine();

} // namespace voicegen
