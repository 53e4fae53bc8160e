// The headless backend: a platform the test drives.
//
// The clock stands still until the test moves it; messages are queued by the
// test; keys are held and released by the test; the cursor is placed by the
// test; the last presented frame is kept so the test can read its pixels; audio
// voices advance their play positions with the clock, so "is this voice still
// playing" follows the time the test sets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio_mixer.h"
#include "platform/platform.h"

namespace headless {

const platform::Backend& backend();

// Brings every piece of headless state back to its start: clock 0, no
// messages, no keys, cursor at (0, 0), no frames, no samples or voices,
// an audio device present.
void reset();

// Clock.
void setClock(uint32_t ms);
void advanceClock(uint32_t ms);
uint32_t clock();

// Messages.
// A key-down, button or wheel message carries the modifier keys held when it
// is queued, as a real one carries those held when it happened.
void queueMessage(platform::MessageKind kind, uint32_t code = 0);
// The wheel turned by `notches` (positive: up, away from the user).
void queueWheel(int32_t notches);
void queueKeyDown(uint32_t vk);
void queueChar(uint32_t ch);
void queueText(const std::string& text);  // one Char message per character
void queueQuit();
size_t queuedMessages();

// Keys: holdKey is a key going down (held, and pressed since the previous
// query), releaseKey one coming up; pressKey sets the pressed-since bit only.
void holdKey(uint32_t vk);
void releaseKey(uint32_t vk);
void pressKey(uint32_t vk);
void releaseAllKeys();

// Cursor.
void setCursor(int x, int y);

// Presented frames.
int presentedFrames();
// Pixel of the last presented frame as 0x00RRGGBB; 0 before any frame.
uint32_t presentedPixel(int x, int y);
// FNV-1a over the stored values of the last presented frame, row by row,
// with the bits outside the format's red, green and blue masks cleared; 0
// before any frame. Equal pictures of one pixel format give equal hashes.
uint64_t presentedFrameHash();

// Window and message box.
bool windowOpen();
const platform::WindowOptions& lastWindowOptions();
void failWindow(bool fail);  // the next openWindow fails
int messageBoxes();
const std::string& lastMessageBoxText();

// Audio.
void setAudioAvailable(bool available);  // openAudio fails when false
int voiceCount();
bool isVoicePlaying(platform::VoiceId voice);
int voicePlays(platform::VoiceId voice);  // number of successful playVoice calls
bool voiceLooping(platform::VoiceId voice);
// The gains the voice was last given (unity for none).
platform::VoiceGains voiceGains(platform::VoiceId voice);

}  // namespace headless
