// What the sound output tells the desktop's sound server that Qt has no interface for.
#pragma once

namespace speech {

// Names the program's streams for the sound server (application "TAVI", played as
// announcements, so mixers show them so and sound policies can treat them so). Takes effect
// only when called before the audio backend first connects to the server.
void nameAudioStreams();

} // namespace speech
