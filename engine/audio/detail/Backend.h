// The audio module's shared state between Audio.cpp, AudioClip.cpp and AudioSource.cpp: which
// backend plays, and the pool of mixer channels. Not for use outside engine/audio.
#pragma once

namespace eng::detail {

// 0 while the silent backend plays; every successful device open gets a new, larger number, so a
// clip decoded for an earlier opening is never handed to the current one.
int AudioDeviceEpoch();

// Mixer channel numbers, handed out lowest first and reused once given back. With the device open
// the mixer always has at least as many channels as were ever handed out.
int AcquireAudioChannel();
void ReleaseAudioChannel(int channel);  // Halts it first.

}  // namespace eng::detail
