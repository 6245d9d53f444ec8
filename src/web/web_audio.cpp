// The show's song on the browser's audio: SDL's WebAudio device in the
// little-endian format it takes, fed by the show's own mixer.
#include "web/web.h"

#include "synth/audio.h"
#include "synth/synth.h"

#include <SDL/SDL.h>
#include <cstdio>
#include <cstdlib>

WebAudio web_audio;

// The device's callback: the mixer's big-endian frames, turned around.
static void web_audio_callback(void *userdata, uint8_t *stream, int length)
{
    audio_callback(userdata, stream, length);
    int peak = 0;
    for (int i = 0; i + 1 < length; i += 2) {
        uint8_t high = stream[i];
        stream[i] = stream[i + 1];
        stream[i + 1] = high;
        int sample = (int16_t)(uint16_t)(stream[i] | high << 8);
        peak = abs(sample) > peak ? abs(sample) : peak;
    }
    web_audio.buffers++;
    web_audio.last_peak = peak;
    if (peak > 0)
        web_audio.loud_buffers++;
}

int web_audio_open()
{
    web_audio = WebAudio{};
    SDL_AudioSpec desired{};
    desired.freq = SYNTH_SAMPLE_RATE;
    desired.format = AUDIO_S16LSB;
    desired.channels = 2;
    desired.samples = AUDIO_BUFFER_FRAMES;  // a power of two, as the WebAudio device wants
    desired.callback = web_audio_callback;
    desired.userdata = nullptr;
    if (SDL_OpenAudio(&desired, nullptr) < 0) {
        fprintf(stderr, "Unable to open audio: %s\n", SDL_GetError());
        return -1;
    }
    web_audio.open = 1;
    return 0;
}

void web_audio_close()
{
    if (!web_audio.open)
        return;
    SDL_PauseAudio(1);
    SDL_CloseAudio();
    web_audio.open = 0;
}
