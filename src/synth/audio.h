// The mixer, which runs on SDL's audio thread, and the audio start-up:
// the device opened with the show's parameters and the synthesiser built
// and loaded with the show's song.
#pragma once

#include <cstdint>

// Frames the audio device asks the mixer for at a time.
constexpr int AUDIO_BUFFER_FRAMES = 1024;

// Fills count stereo frames, left then right, signed 16-bit big-endian.
void synth_mix(uint8_t *frames, int count);
// The audio device's callback: length bytes of frames.
void audio_callback(void *userdata, uint8_t *stream, int length);
// Moves a song just loaded (nothing mixed yet) on to the start of the step,
// 0 or more, without sounding it: the sequencer carries out the events of
// every step before it, the voices are left silent, and the next mix begins
// with the step's own boundary. Without a tempo nothing moves.
void synth_skip_to_step(int32_t step);

// Opens the audio device paused, then synth_start: 0, or -1 after
// "musa load error!" when the song is missing or not a regular file.
int audio_start();
// Opens the audio device paused with the show's parameters (44100 Hz,
// signed 16-bit big-endian stereo, 1024-frame buffers) and that callback:
// SDL_OpenAudio's result, 0 or -1.
int audio_open_device(void (*callback)(void *userdata, uint8_t *stream, int length));
// Builds the synthesiser and loads "data/hiiri.txt", with no device: 0, or
// -1 after "musa load error!" when the song cannot be loaded. A NUL byte
// in the song is noted on standard error.
int synth_start();
