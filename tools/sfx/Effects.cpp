// Effects: the one-shot clips. Short interface sounds render at 44.1 kHz for their crisp tops; the
// longer ones at 22.05 kHz, which a phone speaker cannot tell apart and which halves their size.
// Intervals are kept musical (fourths, major triads, pentatonic runs) so overlapping effects and
// the music do not clash, attacks are never instant and every tail fades to silence.
#include <array>
#include <cmath>

#include "tools/sfx/Recipes.h"

namespace sfx {
namespace {

// Builds each one-shot by adding layers of tones, instruments and filtered noise into a
// fixed-length Clip, then passing it to Finish for room, level and fades. Times are in seconds
// from the clip's start and pitches are in Hz or go through MidiHz. Layers add up, so their gains
// matter only relative to each other until Finish sets the peak. Recipes that need randomness own
// an Rng with a seed no other recipe here uses, and the layers draw from it in call order. Nothing
// is shared between recipes, and kEffects hands them out by name.
constexpr int kCrisp = 44100;
// Nyquist is 11025 Hz at this rate, so AddPartials drops partials from there up. The noise cutoffs
// used at this rate go no higher than 7000 Hz.
constexpr int kCompact = 22050;

// Common last steps: optional room, DC out, level, then fades that end on silence.
Clip Finish(Clip clip, double peak, double fadeOutSec, double reverbWet = 0, double room = 0.8,
            double damping = 0.5) {
    // Zero wet skips the room altogether. When it runs it must come first, so that its tail is
    // also centred, levelled and faded.
    if (reverbWet > 0) {
        Reverb(clip, reverbWet, room, damping);
    }
    // Removing the offset shifts the waveform and so changes its peak, which is why it has to come
    // before Normalize.
    RemoveDc(clip);
    Normalize(clip, peak);
    // Fades go last because they only lower samples: the peak set above is not exceeded and the
    // ends stay at zero. The fade-out is measured back from the clip's end, so a note still
    // ringing there is cut short by it.
    FadeEnds(clip, 0.001, fadeOutSec);
    return clip;
}

// Three layers start together: a tone falling an octave for the tick, a steady quieter tone for
// body, and a 10 ms noise burst for the contact.
Clip Click() {
    Clip c(kCrisp, 0.09);
    Rng rng(1);
    const Partial tick[] = {{1.0, 1.0, 0.012}, {2.02, 0.25, 0.006}};
    // Fields left out of the braces keep the NoteDef defaults, here start 0 and gain 1. Those
    // given must follow the struct's declaration order or the code does not compile.
    AddSweep(c, {.freqHz = 1900, .durSec = 0.06, .attackSec = 0.0008, .releaseSec = 0.01}, 950, tick);
    const Partial body[] = {{1.0, 1.0, 0.02}};
    AddPartials(c, {.freqHz = 620, .durSec = 0.08, .gain = 0.35, .attackSec = 0.001, .releaseSec = 0.02},
                body);
    // With no mode given the noise is band-passed. The 2 ms decay time constant has nearly
    // silenced the burst before its 10 ms are up.
    AddNoise(c,
             {.durSec = 0.01,
              .gain = 0.25,
              .fromHz = 4000,
              .toHz = 3000,
              .q = 1.0,
              .attackSec = 0.0003,
              .decaySec = 0.002},
             rng);
    return Finish(c, 0.55, 0.02);
}

// The second sweep sits exactly an octave above the first at both ends, 840 to 1800 over 420 to
// 900. It covers that rise in half the time, so the two drift apart on the way up.
Clip ClickToy() {
    Clip c(kCrisp, 0.16);
    const Partial bloop[] = {{1.0, 1.0, 0.05}, {2.0, 0.18, 0.03}};
    AddSweep(c, {.freqHz = 420, .durSec = 0.12, .attackSec = 0.003, .releaseSec = 0.03}, 900, bloop);
    const Partial top[] = {{1.0, 1.0, 0.025}};
    AddSweep(c, {.freqHz = 840, .durSec = 0.06, .gain = 0.25, .attackSec = 0.002, .releaseSec = 0.02}, 1800,
             top);
    return Finish(c, 0.6, 0.03);
}

// Two rising pops, the second higher and at half gain. It starts at 0.05 s, before the first ends
// at 0.09 s, so they are heard as one gesture.
Clip Birth() {
    Clip c(kCrisp, 0.24);
    const Partial pop[] = {{1.0, 1.0, 0.04}, {2.0, 0.12, 0.02}};
    AddSweep(c, {.freqHz = 280, .durSec = 0.09, .attackSec = 0.002, .releaseSec = 0.02}, 1100, pop);
    const Partial small[] = {{1.0, 1.0, 0.03}};
    AddSweep(c,
             {.startSec = 0.05,
              .freqHz = 650,
              .durSec = 0.08,
              .gain = 0.5,
              .attackSec = 0.002,
              .releaseSec = 0.02},
             1600, small);
    return Finish(c, 0.6, 0.05, 0.12, 0.75);
}

Clip Gold() {
    // The coin pickup every player knows: a short B5 then a ringing E6, a fourth up.
    Clip c(kCrisp, 0.5);
    // The 2.76 partial is not a whole multiple of the fundamental, which adds a metallic edge. It
    // has the shortest decay, so the note soon settles on its odd harmonics.
    const Partial first[] = {{1.0, 1.0, 0.06}, {3.0, 0.28, 0.04}, {5.0, 0.1, 0.03}, {2.76, 0.08, 0.02}};
    AddPartials(c, {.freqHz = MidiHz(83), .durSec = 0.075, .attackSec = 0.0015, .releaseSec = 0.008}, first);
    const Partial second[] = {{1.0, 1.0, 0.16}, {3.0, 0.25, 0.08}, {5.0, 0.08, 0.05}, {2.76, 0.08, 0.03}};
    // Starts at 0.075 s, just as the first note's duration runs out, and ends at 0.495 s, inside
    // the 0.5 s clip. Change one note's timing and the other must follow.
    AddPartials(
        c, {.startSec = 0.075, .freqHz = MidiHz(88), .durSec = 0.42, .attackSec = 0.0015, .releaseSec = 0.15},
        second);
    return Finish(c, 0.7, 0.06, 0.12, 0.78);
}

Clip CoinDrop() {
    // Two coins hitting the table and bouncing: each bounce comes sooner and softer than the last.
    Clip c(kCrisp, 1.1);
    Rng rng(2);
    const double bounces[] = {0.0, 0.17, 0.30, 0.40, 0.47, 0.52, 0.555, 0.58};
    // The second coin starts 0.06 s late but has its gaps shortened to 0.9 of the first's. Its
    // last bounce lands at 0.06 + 0.58 * 0.9 = 0.582 s against 0.58 s, so both coins come to rest
    // together.
    for (int coin = 0; coin < 2; ++coin) {
        double offset = coin * 0.06;
        double base = coin == 0 ? 2600 : 3300;
        double level = coin == 0 ? 1.0 : 0.7;
        for (int i = 0; i < 8; ++i) {
            // Level and ring shrink by a fixed ratio per bounce. By i = 7 the first coin's gain
            // has gone from 0.5 to about 0.088 and its decay from 0.18 s to about 0.058 s.
            double amp = level * std::pow(0.78, i);
            // The pitch is redrawn within 3 % on each bounce, 2522 to 2678 Hz for the first coin,
            // so the repeats do not sound like a copied sample.
            AddCoin(c, offset + bounces[i] * (coin == 0 ? 1.0 : 0.9), base * rng.Range(0.97, 1.03), amp * 0.5,
                    0.18 * std::pow(0.85, i));
        }
    }
    return Finish(c, 0.65, 0.15, 0.15, 0.8);
}

Clip Buy() {
    // "Cha-ching": the register's mechanical clack, then a bright E major bell and a coin.
    Clip c(kCrisp, 0.7);
    Rng rng(3);
    // With releaseSec left at its default of 0.01 s, the 0.015 s decay does most of the shaping.
    // The second clack starts at 0.05 s, under the end of this one.
    AddNoise(c, {.durSec = 0.06, .gain = 0.6, .fromHz = 2500, .toHz = 1800, .q = 1.0, .decaySec = 0.015},
             rng);
    AddNoise(c,
             {.startSec = 0.05,
              .durSec = 0.05,
              .gain = 0.45,
              .fromHz = 3000,
              .toHz = 2200,
              .q = 1.0,
              .decaySec = 0.012},
             rng);
    // The three chord notes share one start, so they strike as a single bell. The first coin is
    // placed on the same 0.09 s and has to move with them.
    for (double note : {88.0, 92.0, 95.0}) {
        AddBell(c, 0.09, MidiHz(note), 0.5, 0.25);
    }
    AddCoin(c, 0.09, 3400, 0.3, 0.15);
    AddCoin(c, 0.16, 4200, 0.2, 0.12);
    return Finish(c, 0.7, 0.12, 0.15, 0.8);
}

// Four bells 55 ms apart, each ringing on under the next so that the run builds into a chord. The
// top note is a little louder to mark the arrival.
Clip Combo() {
    Clip c(kCrisp, 1.0);
    const double notes[] = {84, 88, 91, 96};  // C6 E6 G6 C7
    for (int i = 0; i < 4; ++i) {
        AddBell(c, i * 0.055, MidiHz(notes[i]), i == 3 ? 0.65 : 0.55, 0.3);
    }
    return Finish(c, 0.75, 0.25, 0.25, 0.8);
}

Clip Explosion() {
    Clip c(kCompact, 1.5);
    Rng rng(4);
    // The upper partials die sooner than the fundamental, so the boom starts with some bite and
    // ends as a plain low tone.
    const Partial sub[] = {{1.0, 1.0, 0.25}, {2.0, 0.35, 0.12}, {3.0, 0.15, 0.08}};
    AddSweep(c, {.freqHz = 120, .durSec = 0.6, .attackSec = 0.002, .releaseSec = 0.1}, 38, sub);
    // The low-pass cutoff falls from 5000 to 250 Hz over the duration, so the blast opens bright
    // and dulls to a rumble as it fades.
    AddNoise(c,
             {.durSec = 1.4,
              .gain = 1.4,
              .mode = NoiseMode::Low,
              .fromHz = 5000,
              .toHz = 250,
              .attackSec = 0.003,
              .decaySec = 0.32,
              .releaseSec = 0.3},
             rng);
    for (int i = 0; i < 25; ++i) {
        // Squaring a uniform draw crowds the times towards the start: u = 0.5 gives t = 0.17, so
        // about half of the crackles fall in the first quarter of the 0.6 s spread.
        double u = rng.Uniform();
        double t = 0.02 + 0.6 * u * u;  // Debris is densest right after the blast.
        AddNoise(c,
                 {.startSec = t,
                  .durSec = 0.012,
                  .gain = 0.5 * (1.0 - t),
                  .fromHz = rng.Range(2500, 4000),
                  .toHz = 2500,
                  .q = 1.5,
                  .attackSec = 0.0005,
                  .decaySec = 0.003},
                 rng);
    }
    // The boom at gain 1 and the noise at 1.4 overlap, and tanh squeezes their sum for a denser
    // blast. It depends on level, so it has to run before Finish rescales the clip, and before the
    // room so that the tail is not distorted.
    SoftSaturate(c, 1.5);
    return Finish(c, 0.9, 0.3, 0.2, 0.82);
}

// One fanfare note: two brass voices a few cents apart, which reads as a section, not a buzzer.
void Horn(Clip& c, double start, double note, double dur, double gain, double release, bool vibrato = false) {
    // Detune is in cents and MidiHz takes semitones, hence the division by 100. Ten cents between
    // the voices make a 440 Hz note beat at about 2.5 Hz. Both voices get the full gain, so a Horn
    // note is louder than one AddBrass call with the same value.
    for (double detune : {-5.0, 5.0}) {
        NoteDef def{.startSec = start,
                    .freqHz = MidiHz(note + detune / 100.0),
                    .durSec = dur,
                    .gain = gain,
                    .attackSec = 0.025,
                    .releaseSec = release};
        // Without this the definition keeps its default vibrato depth and rate of zero, so short
        // notes stay straight.
        if (vibrato) {
            def.vibratoHz = 5.5;
            def.vibratoCents = 12;
            def.vibratoDelaySec = 0.25;
        }
        AddBrass(c, def, 0.8);
    }
}

// A brass pickup climbs through a C major chord to the sustained chord at 1.14 s. Bells, cymbal
// crash, kick and bass note are all placed on that same moment, so moving it means changing each
// of them.
Clip Win() {
    Clip c(kCompact, 2.8);
    Rng rng(5);
    struct Step {
        double start, note, dur;
    };
    // Steps are start, MIDI note and duration. They run end to end, and the last one, 0.98 + 0.16,
    // finishes at 1.14 s, where the final chord enters.
    const Step pickup[] = {{0.00, 67, 0.14}, {0.14, 72, 0.14}, {0.28, 76, 0.14},
                           {0.42, 79, 0.42}, {0.84, 76, 0.14}, {0.98, 79, 0.16}};
    for (const Step& s : pickup) {
        Horn(c, s.start, s.note, s.dur, 0.5, 0.05);
    }
    // A low G holds under the long G of the pickup, then the bass moves to C with the final chord,
    // giving the cadence its pull.
    Horn(c, 0.42, 43, 0.42, 0.35, 0.08);
    for (double note : {72.0, 76.0, 79.0, 84.0}) {
        Horn(c, 1.14, note, 1.35, 0.3, 0.5, true);
    }
    // The chord and this bass note end at 2.49 s. The clip runs to 2.8 s to leave space for the
    // room, with the final fade starting at 2.45 s.
    Horn(c, 1.14, 48, 1.35, 0.35, 0.5);
    for (int i = 0; i < 3; ++i) {
        AddBell(c, 1.14 + i * 0.05, MidiHz(std::array{96.0, 100.0, 103.0}[static_cast<size_t>(i)]), 0.18,
                0.35);
    }
    // A cymbal swells into the last chord and crashes on it.
    AddNoise(c,
             {.startSec = 0.84,
              .durSec = 0.3,
              .gain = 0.15,
              .mode = NoiseMode::High,
              .fromHz = 6000,
              .toHz = 7000,
              .attackSec = 0.28,
              .releaseSec = 0.02},
             rng);
    AddNoise(c,
             {.startSec = 1.14,
              .durSec = 1.5,
              .gain = 0.14,
              .mode = NoiseMode::High,
              .fromHz = 6500,
              .toHz = 5000,
              .attackSec = 0.003,
              .decaySec = 0.4,
              .releaseSec = 0.4},
             rng);
    AddKick(c, 1.14, 0.6);
    return Finish(c, 0.88, 0.35, 0.25, 0.84);
}

Clip Lose() {
    // The sad trombone: three falling half steps, the last one held and wobbling.
    Clip c(kCompact, 2.4);
    const double notes[] = {55, 54, 53, 52};
    for (int i = 0; i < 4; ++i) {
        bool last = i == 3;
        // Notes start every 0.45 s and the first three last 0.42 s, leaving a small gap between
        // them. The last runs from 1.35 to 2.30 s, inside the 2.4 s clip. Each begins 30 cents
        // flat and slides up, like a player finding the note.
        AddBrass(c,
                 {.startSec = i * 0.45,
                  .freqHz = MidiHz(notes[i]),
                  .durSec = last ? 0.95 : 0.42,
                  .gain = 0.7,
                  .attackSec = 0.04,
                  .releaseSec = last ? 0.4 : 0.08,
                  .vibratoHz = last ? 5.0 : 0.0,
                  .vibratoCents = last ? 35.0 : 0.0,
                  .vibratoDelaySec = 0.2,
                  .glideCents = -30,
                  .glideSec = 0.06},
                 0.55);
    }
    return Finish(c, 0.8, 0.3, 0.2, 0.8);
}

Clip Fireworks() {
    Clip c(kCompact, 3.0);
    Rng rng(6);
    const double launches[] = {0.0, 0.5, 0.95};
    const double whistles[] = {0.45, 0.4, 0.5};
    // Each pass is a whole firework: a rising whistle with air noise, a bang where the whistle
    // stops, then crackles. The bangs fall at 0.45, 0.9 and 1.45 s. All three draw from one Rng,
    // so changing the draws in an earlier pass alters the later ones.
    for (int i = 0; i < 3; ++i) {
        double t0 = launches[i];
        double w = whistles[i];
        // A decay of 0 means the partial does not fade by itself, so the whistle's level follows
        // only the note's attack and release.
        const Partial whistle[] = {{1.0, 1.0, 0}, {2.0, 0.1, 0}};
        AddSweep(c,
                 {.startSec = t0,
                  .freqHz = rng.Range(650, 750),
                  .durSec = w,
                  .gain = 0.18,
                  .attackSec = 0.1,
                  .releaseSec = 0.03},
                 rng.Range(2000, 2400), whistle);
        AddNoise(c,
                 {.startSec = t0,
                  .durSec = w,
                  .gain = 0.08,
                  .fromHz = 1500,
                  .toHz = 4000,
                  .q = 1.0,
                  .attackSec = 0.1,
                  .releaseSec = 0.03},
                 rng);
        double bang = t0 + w;
        AddNoise(c,
                 {.startSec = bang,
                  .durSec = 0.9,
                  .gain = 1.0,
                  .mode = NoiseMode::Low,
                  .fromHz = 4000,
                  .toHz = 300,
                  .attackSec = 0.002,
                  .decaySec = 0.22,
                  .releaseSec = 0.2},
                 rng);
        // The low thump is placed on the same instant as the noise burst, which gives the bang its
        // weight.
        const Partial sub[] = {{1.0, 1.0, 0.15}, {2.0, 0.3, 0.08}};
        AddSweep(c,
                 {.startSec = bang,
                  .freqHz = 110,
                  .durSec = 0.35,
                  .gain = 0.5,
                  .attackSec = 0.002,
                  .releaseSec = 0.08},
                 45, sub);
        // The sparkle: tiny crackles, thinning out as the stars burn down.
        for (int k = 0; k < 35; ++k) {
            double u = rng.Uniform();
            // As with the explosion debris, squaring u packs the crackles early: u = 0.5 lands
            // 0.29 s after the bang. The latest possible start is 1.45 + 1.0 = 2.45 s, before the
            // final fade begins at 2.6 s.
            double t = bang + 0.05 + 0.95 * u * u;
            AddNoise(c,
                     {.startSec = t,
                      .durSec = 0.01,
                      .gain = 0.35 * rng.Range(0.3, 1.0) * (1.0 - u * 0.7),
                      .fromHz = rng.Range(3000, 5000),
                      .toHz = 3000,
                      .q = 1.2,
                      .attackSec = 0.0005,
                      .decaySec = 0.0025},
                     rng);
        }
    }
    return Finish(c, 0.85, 0.4, 0.35, 0.88, 0.3);
}

// The crack is two bursts at time zero, a high one for the snap and a mid one for the body. Bells
// then climb from 0.03 to 0.30 s.
Clip Ice() {
    Clip c(kCompact, 1.3);
    Rng rng(7);
    AddNoise(c,
             {.durSec = 0.03,
              .gain = 0.7,
              .mode = NoiseMode::High,
              .fromHz = 3000,
              .toHz = 3000,
              .attackSec = 0.0005,
              .decaySec = 0.006},
             rng);
    AddNoise(c,
             {.durSec = 0.08,
              .gain = 0.5,
              .fromHz = 1800,
              .toHz = 1500,
              .q = 1.5,
              .attackSec = 0.001,
              .decaySec = 0.02},
             rng);
    const double shimmer[] = {84, 88, 91, 93, 96, 100, 103};  // C major pentatonic, climbing.
    for (int i = 0; i < 7; ++i) {
        AddBell(c, 0.03 + i * 0.045, MidiHz(shimmer[i]), 0.25, 0.25);
    }
    // The slow 0.2 s attack keeps this frosty hiss out of the way of the crack, and its band
    // drifts upward along with the bells.
    AddNoise(c,
             {.durSec = 1.1,
              .gain = 0.15,
              .fromHz = 5000,
              .toHz = 7000,
              .q = 2.0,
              .attackSec = 0.2,
              .decaySec = 0.5,
              .releaseSec = 0.3},
             rng);
    return Finish(c, 0.7, 0.25, 0.4, 0.88);
}

Clip HornHonk() {
    // A toy car's horn: two reeds a major third apart, honked twice.
    Clip c(kCompact, 0.9);
    const double honks[][2] = {{0.0, 0.3}, {0.38, 0.4}};
    for (const auto& honk : honks) {
        for (double note : {66.0, 70.0}) {
            // Each honk starts 40 cents sharp and drops to pitch within 0.04 s. The honks span 0
            // to 0.3 s and 0.38 to 0.78 s, so the gap between them is 0.08 s.
            AddBrass(c,
                     {.startSec = honk[0],
                      .freqHz = MidiHz(note),
                      .durSec = honk[1],
                      .gain = 0.45,
                      .attackSec = 0.012,
                      .releaseSec = 0.04,
                      .glideCents = 40,
                      .glideSec = 0.04},
                     0.9);
        }
    }
    return Finish(c, 0.75, 0.05, 0.1, 0.75);
}

Clip Train() {
    Clip c(kCompact, 1.9);
    Rng rng(8);
    // Chuffs come every 0.22 s with the even ones louder, which gives the two-beat sway of an
    // engine. The last starts at 1.32 s, so they carry on beneath both toots.
    for (int i = 0; i < 7; ++i) {
        AddNoise(c,
                 {.startSec = i * 0.22,
                  .durSec = 0.12,
                  .gain = i % 2 == 0 ? 0.5 : 0.35,
                  .fromHz = 700,
                  .toHz = 500,
                  .q = 0.8,
                  .attackSec = 0.004,
                  .decaySec = 0.04,
                  .releaseSec = 0.03},
                 rng);
    }
    // Steam whistle: a D major chord that scoops up into pitch, tooted twice.
    const double toots[][2] = {{0.05, 0.45}, {0.6, 0.8}};
    const Partial pipe[] = {{1.0, 1.0, 0}, {2.0, 0.08, 0}};
    for (const auto& toot : toots) {
        for (double note : {74.0, 78.0, 81.0}) {
            AddPartials(c,
                        {.startSec = toot[0],
                         .freqHz = MidiHz(note),
                         .durSec = toot[1],
                         .gain = 0.22,
                         .attackSec = 0.03,
                         .releaseSec = 0.06,
                         .vibratoHz = 6,
                         .vibratoCents = 8,
                         .vibratoDelaySec = 0.1,
                         .glideCents = -60,
                         .glideSec = 0.08},
                        pipe);
        }
        // Breath noise shares each toot's start, length, attack and release, so it blends into the
        // whistle instead of being heard as a separate layer.
        AddNoise(c,
                 {.startSec = toot[0],
                  .durSec = toot[1],
                  .gain = 0.06,
                  .fromHz = 1200,
                  .toHz = 1200,
                  .q = 0.5,
                  .attackSec = 0.03,
                  .releaseSec = 0.06},
                 rng);
    }
    return Finish(c, 0.78, 0.2, 0.2, 0.8);
}

// Two gusts and a low bed. The first gust releases from 0.6 to 1.1 s while the second rises from
// 0.55 to 1.0 s, so they cross without a hole.
Clip Wind() {
    Clip c(kCompact, 1.8);
    Rng rng(9);
    AddNoise(c,
             {.durSec = 1.1,
              .gain = 1.0,
              .fromHz = 300,
              .toHz = 1600,
              .q = 1.5,
              .attackSec = 0.45,
              .releaseSec = 0.5},
             rng);
    AddNoise(c,
             {.startSec = 0.55,
              .durSec = 1.2,
              .gain = 1.0,
              .fromHz = 1600,
              .toHz = 500,
              .q = 1.5,
              .attackSec = 0.45,
              .releaseSec = 0.7},
             rng);
    AddNoise(c,
             {.durSec = 1.75,
              .gain = 0.4,
              .mode = NoiseMode::Low,
              .fromHz = 500,
              .toHz = 300,
              .attackSec = 0.4,
              .releaseSec = 0.9},
             rng);
    // No room is added, so the clip needs no tail space: the layers end by 1.75 s of 1.8.
    return Finish(c, 0.7, 0.1);
}

Clip Magnet() {
    // Two rising tones 3 % apart beat against each other, so the wobble speeds up as it pulls.
    Clip c(kCompact, 1.2);
    const Partial hum[] = {{1.0, 1.0, 0}, {2.0, 0.5, 0}, {3.0, 0.3, 0}, {4.0, 0.15, 0}};
    for (double ratio : {1.0, 1.03}) {
        // Scaling both ends by the same ratio keeps the tones 3 % apart throughout. The
        // fundamentals start 180 and 185.4 Hz, beating at 5.4 Hz, and finish 540 and 556.2 Hz,
        // beating at 16.2 Hz.
        AddSweep(c, {.freqHz = 180 * ratio, .durSec = 1.0, .gain = 0.5, .attackSec = 0.05, .releaseSec = 0.2},
                 540 * ratio, hum);
    }
    const Partial zap[] = {{1.0, 1.0, 0.05}};
    // The zap starts at 0.95 s, before the hum's release ends at 1.0 s, so it sounds like the pull
    // snapping shut.
    AddSweep(c,
             {.startSec = 0.95,
              .freqHz = 1200,
              .durSec = 0.15,
              .gain = 0.3,
              .attackSec = 0.003,
              .releaseSec = 0.03},
             2400, zap);
    return Finish(c, 0.7, 0.05, 0.15, 0.8);
}

Clip Rocket() {
    Clip c(kCompact, 1.5);
    Rng rng(10);
    AddNoise(c,
             {.durSec = 0.15,
              .gain = 0.4,
              .mode = NoiseMode::High,
              .fromHz = 2000,
              .toHz = 2000,
              .attackSec = 0.002,
              .decaySec = 0.05},
             rng);
    // The rising band and the slow tone sweep below climb together, which suggests speed. Both use
    // decay 0 and long releases, so they thin out into the distance and do not stop dead.
    AddNoise(c,
             {.durSec = 1.3,
              .gain = 1.1,
              .fromHz = 300,
              .toHz = 2800,
              .q = 0.9,
              .attackSec = 0.15,
              .releaseSec = 0.5},
             rng);
    const Partial tone[] = {{1.0, 1.0, 0}, {2.0, 0.3, 0}};
    AddSweep(c, {.freqHz = 160, .durSec = 1.2, .gain = 0.25, .attackSec = 0.2, .releaseSec = 0.4}, 900, tone);
    for (int i = 0; i < 20; ++i) {
        AddNoise(c,
                 {.startSec = rng.Range(0.1, 1.0),
                  .durSec = 0.01,
                  .gain = 0.2,
                  .fromHz = rng.Range(2000, 4000),
                  .toHz = 2000,
                  .q = 1.2,
                  .attackSec = 0.0005,
                  .decaySec = 0.003},
                 rng);
    }
    return Finish(c, 0.8, 0.15, 0.15, 0.8);
}

Clip Bomb() {
    // Cartoon bomb: half a second of fizzing fuse, then the bang.
    Clip c(kCompact, 1.4);
    Rng rng(11);
    AddNoise(c,
             {.durSec = 0.5,
              .gain = 0.25,
              .mode = NoiseMode::High,
              .fromHz = 4000,
              .toHz = 4000,
              .attackSec = 0.02,
              .releaseSec = 0.03},
             rng);
    for (int i = 0; i < 30; ++i) {
        AddNoise(c,
                 {.startSec = rng.Range(0.0, 0.47),
                  .durSec = 0.008,
                  .gain = 0.3,
                  .fromHz = rng.Range(3000, 6000),
                  .toHz = 3000,
                  .q = 1.5,
                  .attackSec = 0.0005,
                  .decaySec = 0.002},
                 rng);
    }
    const Partial sub[] = {{1.0, 1.0, 0.22}, {2.0, 0.35, 0.1}, {3.0, 0.15, 0.06}};
    AddSweep(c, {.startSec = 0.5, .freqHz = 140, .durSec = 0.5, .attackSec = 0.002, .releaseSec = 0.1}, 40,
             sub);
    AddNoise(c,
             {.startSec = 0.5,
              .durSec = 0.85,
              .gain = 1.1,
              .mode = NoiseMode::Low,
              .fromHz = 3000,
              .toHz = 200,
              .attackSec = 0.002,
              .decaySec = 0.2,
              .releaseSec = 0.25},
             rng);
    // The quiet fuse sits on the nearly straight part of tanh and keeps its shape, while the loud
    // bang is squeezed. The fuse therefore ends up louder relative to the bang than the gains
    // alone suggest.
    SoftSaturate(c, 1.5);
    return Finish(c, 0.9, 0.2, 0.2, 0.8);
}

// A noise band sweeps upward and a pop rises an octave within it. CloseView turns both directions
// round and is slightly quieter, so the two are heard as a pair.
Clip OpenView() {
    Clip c(kCrisp, 0.35);
    Rng rng(12);
    AddNoise(c,
             {.durSec = 0.26,
              .gain = 1.0,
              .fromHz = 500,
              .toHz = 4500,
              .q = 1.2,
              .attackSec = 0.1,
              .releaseSec = 0.14},
             rng);
    const Partial pop[] = {{1.0, 1.0, 0.03}};
    AddSweep(c,
             {.startSec = 0.16,
              .freqHz = 700,
              .durSec = 0.1,
              .gain = 0.25,
              .attackSec = 0.002,
              .releaseSec = 0.02},
             1400, pop);
    return Finish(c, 0.5, 0.05);
}

Clip CloseView() {
    Clip c(kCrisp, 0.3);
    Rng rng(13);
    AddNoise(c,
             {.durSec = 0.24,
              .gain = 1.0,
              .fromHz = 4000,
              .toHz = 500,
              .q = 1.2,
              .attackSec = 0.06,
              .releaseSec = 0.16},
             rng);
    const Partial pop[] = {{1.0, 1.0, 0.03}};
    // Falls an octave, 900 to 450 Hz, against the rising octave in OpenView.
    AddSweep(
        c,
        {.startSec = 0.12, .freqHz = 900, .durSec = 0.1, .gain = 0.2, .attackSec = 0.002, .releaseSec = 0.02},
        450, pop);
    return Finish(c, 0.45, 0.05);
}

Clip Timeout() {
    // Tick, tock, tick, tock: a woodblock alternating two pitches.
    Clip c(kCompact, 1.1);
    Rng rng(14);
    // Uneven ratios and very short decays give the wooden knock. The top partial reaches 5.4 *
    // 1900 = 10260 Hz, just under this rate's Nyquist of 11025 Hz. A pitch above about 2040 Hz
    // would lose it.
    const Partial block[] = {{1.0, 1.0, 0.018}, {2.7, 0.4, 0.006}, {5.4, 0.15, 0.003}};
    for (int i = 0; i < 4; ++i) {
        double t = i * 0.25;
        AddPartials(c,
                    {.startSec = t,
                     .freqHz = i % 2 == 0 ? 1900.0 : 1500.0,
                     .durSec = 0.09,
                     .gain = 0.7,
                     .attackSec = 0.0008,
                     .releaseSec = 0.02},
                    block);
        AddNoise(c,
                 {.startSec = t,
                  .durSec = 0.006,
                  .gain = 0.25,
                  .fromHz = 4000,
                  .toHz = 4000,
                  .q = 1.0,
                  .attackSec = 0.0003,
                  .decaySec = 0.0015},
                 rng);
    }
    return Finish(c, 0.65, 0.1, 0.1, 0.75);
}

// Five bells only 35 ms apart blur into one glitter, topped by a quieter high G that enters at
// 0.17 s and rings longer.
Clip Star() {
    Clip c(kCrisp, 0.75);
    const double notes[] = {91, 93, 96, 98, 100};  // G6 A6 C7 D7 E7
    for (int i = 0; i < 5; ++i) {
        AddBell(c, i * 0.035, MidiHz(notes[i]), 0.3, 0.22);
    }
    AddBell(c, 0.17, MidiHz(103), 0.15, 0.3);
    return Finish(c, 0.6, 0.15, 0.3, 0.84);
}

Clip CaiXing() {
    Clip c(kCompact, 1.1);
    // Three bells strike at once as a widely spaced C major chord, softer towards the top. The
    // sparkle after them uses the same chord's notes higher up, so it adds shine without changing
    // the harmony.
    AddBell(c, 0.0, MidiHz(84), 0.5, 0.55);
    AddBell(c, 0.0, MidiHz(91), 0.3, 0.55);
    AddBell(c, 0.0, MidiHz(100), 0.2, 0.55);
    const double sparkle[] = {96, 100, 103, 108};
    for (int i = 0; i < 4; ++i) {
        AddBell(c, 0.08 + i * 0.04, MidiHz(sparkle[i]), 0.15, 0.2);
    }
    return Finish(c, 0.7, 0.25, 0.3, 0.84);
}

Clip HongBao() {
    // A red packet: a plucked-zither run up the G major pentatonic, landing on a ringing sixth.
    Clip c(kCompact, 1.0);
    Rng rng(15);
    const double run[] = {79, 81, 83, 86};
    for (int i = 0; i < 4; ++i) {
        // Run notes last 0.5 s but start 0.05 s apart, so they ring into each other and on under
        // the landing, as undamped strings do.
        AddPluck(c,
                 {.startSec = i * 0.05,
                  .freqHz = MidiHz(run[i]),
                  .durSec = 0.5,
                  .gain = 0.6,
                  .attackSec = 0.001,
                  .releaseSec = 0.1},
                 0.35, 0.55, rng);
    }
    for (double note : {88.0, 91.0}) {
        // The landing comes 0.07 s after the last run note instead of 0.05 s, a slight hesitation
        // that marks the arrival. Its plucks end at 0.97 s of the 1.0 s clip.
        AddPluck(c,
                 {.startSec = 0.22,
                  .freqHz = MidiHz(note),
                  .durSec = 0.75,
                  .gain = 0.55,
                  .attackSec = 0.001,
                  .releaseSec = 0.25},
                 0.6, 0.55, rng);
    }
    AddBell(c, 0.22, MidiHz(100), 0.12, 0.3);
    AddCoin(c, 0.25, 3200, 0.15, 0.12);
    return Finish(c, 0.75, 0.2, 0.25, 0.82);
}

// A soft sustained chord under the jingles, so they sound finished rather than plinky.
void Pad(Clip& c, double start, double dur, std::span<const double> notes, double gain) {
    const Partial warm[] = {{1.0, 1.0, 0}, {2.0, 0.2, 0}, {3.0, 0.05, 0}};
    for (double note : notes) {
        // Gain applies to each note, so a three-note chord at 0.12 adds up to as much as 0.36. The
        // release takes half the duration: with dur 1.2 the pad swells for 0.15 s, holds to 0.6 s
        // and fades from there. Keep dur at 0.3 s or more, or the attack and release overlap.
        AddPartials(c,
                    {.startSec = start,
                     .freqHz = MidiHz(note),
                     .durSec = dur,
                     .gain = gain,
                     .attackSec = 0.15,
                     .releaseSec = dur * 0.5,
                     .vibratoHz = 4.5,
                     .vibratoCents = 6,
                     .vibratoDelaySec = 0.1},
                    warm);
    }
}

// A C major pad lies under a bell arpeggio of the same chord, which ends at 0.21 s. Two quiet high
// bells answer it after a short pause.
Clip Reward() {
    Clip c(kCompact, 1.3);
    const double chord[] = {72, 76, 79};
    Pad(c, 0.0, 1.2, chord, 0.12);
    const double arp[] = {84, 88, 91, 96};
    for (int i = 0; i < 4; ++i) {
        AddBell(c, i * 0.07, MidiHz(arp[i]), 0.45, 0.35);
    }
    AddBell(c, 0.32, MidiHz(100), 0.15, 0.3);
    AddBell(c, 0.36, MidiHz(103), 0.15, 0.3);
    return Finish(c, 0.75, 0.25, 0.3, 0.84);
}

Clip DailyReward() {
    Clip c(kCompact, 1.5);
    const double chord[] = {72, 76, 79};
    Pad(c, 0.0, 1.4, chord, 0.1);
    struct Step {
        double start, note, decay;
    };
    // Steps are start, MIDI note and bell decay. The spacing widens from 0.1 to 0.12 s and the
    // last note rings longer, so the tune slows into its ending.
    const Step tune[] = {{0.0, 79, 0.3}, {0.1, 84, 0.3}, {0.2, 88, 0.3}, {0.32, 86, 0.3}, {0.44, 91, 0.5}};
    for (const Step& s : tune) {
        AddBell(c, s.start, MidiHz(s.note), 0.45, s.decay);
    }
    // The low marimba C sounds under the first and last tune notes. The 0.44 s start repeats the
    // last step's time and has to change with it.
    AddMarimba(c, 0.0, MidiHz(60), 0.3);
    AddMarimba(c, 0.44, MidiHz(60), 0.3);
    return Finish(c, 0.75, 0.3, 0.3, 0.84);
}

Clip MiaoSha() {
    // A flash sale: a quick marimba run up the A minor pentatonic over a snare-like roll, then a ding.
    Clip c(kCompact, 1.1);
    Rng rng(16);
    const double run[] = {69, 72, 74, 76, 79, 81, 84, 86};
    for (int i = 0; i < 8; ++i) {
        AddMarimba(c, i * 0.04, MidiHz(run[i]), 0.45, 0.18);
        // Hat gain grows from 0.05 to 0.19 over the run, so the roll pushes towards the ding. Its
        // decay of 0.02 s is half the step, which keeps the strokes apart.
        AddHat(c, i * 0.04, 0.05 + 0.02 * i, 0.02, rng);
    }
    AddBell(c, 0.34, MidiHz(93), 0.5, 0.4);
    AddBell(c, 0.34, MidiHz(88), 0.3, 0.4);
    return Finish(c, 0.75, 0.25, 0.2, 0.8);
}

// Two main bells rise a fourth, E to A, then the same two notes repeat quietly an octave higher
// and closer together, like an echo.
Clip SignIn() {
    Clip c(kCompact, 1.0);
    AddBell(c, 0.0, MidiHz(88), 0.6, 0.45);
    AddBell(c, 0.16, MidiHz(93), 0.6, 0.55);
    AddBell(c, 0.22, MidiHz(100), 0.12, 0.25);
    AddBell(c, 0.26, MidiHz(105), 0.12, 0.25);
    return Finish(c, 0.72, 0.25, 0.3, 0.84);
}

Clip StarBox() {
    // The box thuds open, the lid pops, and the stars glitter out.
    Clip c(kCompact, 1.5);
    Rng rng(17);
    const Partial thud[] = {{1.0, 1.0, 0.05}, {2.0, 0.3, 0.03}};
    AddSweep(c, {.freqHz = 220, .durSec = 0.12, .gain = 0.7, .attackSec = 0.002, .releaseSec = 0.03}, 90,
             thud);
    AddNoise(c,
             {.durSec = 0.05,
              .gain = 0.4,
              .mode = NoiseMode::Low,
              .fromHz = 1200,
              .toHz = 1200,
              .attackSec = 0.001,
              .decaySec = 0.015},
             rng);
    const Partial pop[] = {{1.0, 1.0, 0.03}};
    AddSweep(c,
             {.startSec = 0.08,
              .freqHz = 500,
              .durSec = 0.08,
              .gain = 0.3,
              .attackSec = 0.002,
              .releaseSec = 0.02},
             1300, pop);
    const double glitter[] = {84, 88, 91, 95, 98, 103};
    // The bells start at 0.16 s, when the lid's pop has ended, and climb to 0.41 s. The faint high
    // hiss shares their start and outlasts the climb.
    for (int i = 0; i < 6; ++i) {
        AddBell(c, 0.16 + i * 0.05, MidiHz(glitter[i]), 0.3, 0.28);
    }
    AddNoise(c,
             {.startSec = 0.16,
              .durSec = 0.8,
              .gain = 0.05,
              .mode = NoiseMode::High,
              .fromHz = 7000,
              .toHz = 7000,
              .attackSec = 0.1,
              .decaySec = 0.3,
              .releaseSec = 0.3},
             rng);
    return Finish(c, 0.75, 0.3, 0.32, 0.84);
}

Clip TiXian() {
    // Cashing out: a shower of coins, then the register's chime.
    Clip c(kCompact, 1.3);
    Rng rng(18);
    for (int i = 0; i < 14; ++i) {
        // Start, pitch and level are all random, so the coins fall as an uneven shower. The last
        // may start near 0.5 s, just after the chime at 0.48 s, so the two parts overlap.
        AddCoin(c, rng.Range(0.0, 0.5), rng.Range(2400, 3800), rng.Range(0.2, 0.45), 0.12);
    }
    AddNoise(c,
             {.startSec = 0.45,
              .durSec = 0.05,
              .gain = 0.4,
              .fromHz = 2500,
              .toHz = 2000,
              .q = 1.0,
              .decaySec = 0.012},
             rng);
    AddBell(c, 0.48, MidiHz(95), 0.45, 0.35);
    AddBell(c, 0.48, MidiHz(100), 0.35, 0.35);
    return Finish(c, 0.75, 0.25, 0.2, 0.8);
}

Clip Wheel() {
    // The pointer ratchets over the pegs, each a little later than the last, and the wheel lands.
    Clip c(kCompact, 1.9);
    Rng rng(19);
    const Partial peg[] = {{1.0, 1.0, 0.006}, {2.4, 0.4, 0.003}};
    double t = 0;
    double gap = 0.045;
    // Each gap is 12 % longer than the one before: clicks fall at 0, 0.045, 0.095 s and so on. The
    // limit applies to the click's start, which gives 14 clicks, the last at about 1.26 s.
    while (t < 1.35) {
        AddPartials(c,
                    {.startSec = t,
                     .freqHz = 2300,
                     .durSec = 0.03,
                     .gain = 0.5,
                     .attackSec = 0.0005,
                     .releaseSec = 0.01},
                    peg);
        AddNoise(c,
                 {.startSec = t,
                  .durSec = 0.008,
                  .gain = 0.3,
                  .mode = NoiseMode::High,
                  .fromHz = 4000,
                  .toHz = 4000,
                  .attackSec = 0.0003,
                  .decaySec = 0.002},
                 rng);
        t += gap;
        gap *= 1.12;
    }
    // After the loop t is one step past the last click and gap has already grown once more.
    // Dividing by 1.12 recovers the step just taken, so the chime lands 0.12 s after the last
    // click, at about 1.38 s. The divisor must match the growth factor in the loop.
    double land = t - gap / 1.12 + 0.12;
    AddBell(c, land, MidiHz(84), 0.4, 0.4);
    AddBell(c, land, MidiHz(88), 0.3, 0.4);
    AddBell(c, land, MidiHz(91), 0.3, 0.4);
    return Finish(c, 0.72, 0.2, 0.15, 0.8);
}

// The recipe functions are local to this file, so a new one cannot be reached until it is listed
// here. The string is the name the clip goes by and need not match the function, as with "horn"
// and HornHonk.
const Recipe kEffects[] = {
    {"click", Click},       {"clicktoy", ClickToy},
    {"birth", Birth},       {"gold", Gold},
    {"coindrop", CoinDrop}, {"buy", Buy},
    {"combo", Combo},       {"explosion", Explosion},
    {"win", Win},           {"lose", Lose},
    {"yanhua", Fireworks},  {"ice", Ice},
    {"horn", HornHonk},     {"train", Train},
    {"wind", Wind},         {"magnet", Magnet},
    {"rocket", Rocket},     {"bomb", Bomb},
    {"openview", OpenView}, {"closeview", CloseView},
    {"timeout", Timeout},   {"star", Star},
    {"caixing", CaiXing},   {"hongbao", HongBao},
    {"reward", Reward},     {"dailyreward", DailyReward},
    {"miaosha", MiaoSha},   {"signin", SignIn},
    {"starbox", StarBox},   {"tixian", TiXian},
    {"wheel", Wheel},
};

}  // namespace

std::span<const Recipe> EffectRecipes() {
    // The span takes its length from the array, so added entries are picked up without a separate
    // count. The array has static storage, so the view stays valid after the return.
    return kEffects;
}

}  // namespace sfx
