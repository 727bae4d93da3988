// What the sound output needs from the desktop's sound server beyond Qt's interface.
#pragma once

namespace speech {

// Names the program's streams for the sound server (application "TAVI", played as
// announcements, so mixers show them so and sound policies can treat them so). Takes effect
// only when called before the audio backend first connects to the server.
void nameAudioStreams();

// Whether the sound server takes a connection and answers within timeoutMs. Qt's backend
// waits for an answer as long as the client library does (30 s) while holding a lock that
// the program's exit needs too, so it is first used only once this has said yes. True where
// there is no such server to ask.
bool soundServerAnswers(int timeoutMs);

} // namespace speech
