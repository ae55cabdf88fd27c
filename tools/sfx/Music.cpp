// Music: the two background loops, eight bars each. Notes that ring past the last bar wrap round
// to the first and the reverb runs one lap ahead, so the loop point is inaudible. They render at
// 44.1 kHz, the rate the engine opens the device at: a clip at any other rate is resampled once at
// load, and that resampler pads both ends with silence, which would put a dip right on the seam.
#include <span>

#include "tools/sfx/Recipes.h"

namespace sfx {
namespace {

constexpr int kRate = 44100;
constexpr int kBars = 8;

struct Note {
    double beat;  // From the start of the bar.
    double midi;
    double beats;  // Length.
};

// A chord as the strummed voicing and the bass root.
struct Chord {
    double voicing[3];
    double root;
};

class Song {
public:
    Song(double bpm, std::span<const Chord> chords)
        : bpm_(bpm), chords_(chords), clip_(kRate, kBars * 4 * 60.0 / bpm, true) {}

    double Sec(int bar, double beat) const { return (bar * 4 + beat) * 60.0 / bpm_; }
    double BeatSec() const { return 60.0 / bpm_; }
    const Chord& ChordOf(int bar) const { return chords_[static_cast<size_t>(bar)]; }
    Clip& Out() { return clip_; }

private:
    double bpm_;
    std::span<const Chord> chords_;
    Clip clip_;
};

void Bass(Clip& c, double start, double midi, double dur, double gain) {
    // Phone speakers start near 150 Hz, so the upper harmonics carry the line the fundamental cannot.
    const Partial partials[] = {{1.0, 1.0, 0.5}, {2.0, 0.45, 0.35}, {3.0, 0.18, 0.25}, {4.0, 0.06, 0.15}};
    AddPartials(c,
                {.startSec = start,
                 .freqHz = MidiHz(midi),
                 .durSec = dur,
                 .gain = gain,
                 .attackSec = 0.006,
                 .releaseSec = 0.05},
                partials);
}

void Pad(Clip& c, double start, double dur, const Chord& chord, double gain) {
    const Partial warm[] = {{1.0, 1.0, 0}, {2.0, 0.2, 0}, {3.0, 0.05, 0}};
    for (double note : chord.voicing) {
        AddPartials(c,
                    {.startSec = start,
                     .freqHz = MidiHz(note),
                     .durSec = dur,
                     .gain = gain,
                     .attackSec = 0.3,
                     .releaseSec = 0.4,
                     .vibratoHz = 4.5,
                     .vibratoCents = 6,
                     .vibratoDelaySec = 0.2},
                    warm);
    }
}

// Menu music, C major at 120 BPM: ukulele-like strums, a marimba tune with a bell on top, soft
// kick, snaps and shaker. I-V-vi-IV, then I-V-IV-V to turn back to the top.
Clip MainLoop() {
    // clang-format off
    const Chord chords[kBars] = {
        {{60, 64, 67}, 48}, {{59, 62, 67}, 43}, {{57, 60, 64}, 45}, {{57, 60, 65}, 41},
        {{60, 64, 67}, 48}, {{59, 62, 67}, 43}, {{57, 60, 65}, 41}, {{59, 62, 67}, 43},
    };
    const std::vector<Note> tune[kBars] = {
        {{0, 76, 1}, {1, 79, .5}, {1.5, 81, .5}, {2, 79, 1}, {3, 76, 1}},
        {{0, 74, 1.5}, {1.5, 71, .5}, {2, 74, 1}, {3, 79, 1}},
        {{0, 76, 1}, {1, 81, .5}, {1.5, 84, .5}, {2, 83, .5}, {2.5, 81, .5}, {3, 76, 1}},
        {{0, 77, 1.5}, {1.5, 76, .5}, {2, 74, 1}, {3, 72, 1}},
        {{0, 76, .5}, {.5, 79, .5}, {1, 84, 1}, {2, 83, .5}, {2.5, 81, .5}, {3, 79, 1}},
        {{0, 79, .5}, {.5, 81, .5}, {1, 79, .5}, {1.5, 76, .5}, {2, 74, 2}},
        {{0, 72, .5}, {.5, 74, .5}, {1, 77, 1}, {2, 76, .5}, {2.5, 74, .5}, {3, 72, 1}},
        {{0, 74, 2}, {2, 71, .5}, {2.5, 74, .5}, {3, 79, 1}},
    };
    // clang-format on
    Song song(120, chords);
    Clip& c = song.Out();
    Rng rng(101);
    const double strums[] = {0, 1, 1.5, 2.5, 3};  // A Charleston-like lilt.
    for (int bar = 0; bar < kBars; ++bar) {
        const Chord& chord = song.ChordOf(bar);
        for (size_t s = 0; s < std::size(strums); ++s) {
            double accent = s == 0 ? 1.0 : 0.75;
            for (int string = 0; string < 3; ++string) {
                AddPluck(c,
                         {.startSec = song.Sec(bar, strums[s]) + string * 0.012,
                          .freqHz = MidiHz(chord.voicing[string]),
                          .durSec = 0.4,
                          .gain = 0.22 * accent,
                          .attackSec = 0.002,
                          .releaseSec = 0.06},
                         0.6, 0.45, rng);
            }
        }
        const Note bassLine[] = {{0, chord.root, 0.9},
                                 {1.5, chord.root, 0.4},
                                 {2, chord.root + 7, 0.9},
                                 {3, chord.root + 12, 0.4},
                                 {3.5, chord.root + 7, 0.4}};
        for (const Note& n : bassLine) {
            Bass(c, song.Sec(bar, n.beat), n.midi, n.beats * song.BeatSec(), 0.4);
        }
        Pad(c, song.Sec(bar, 0), 4.2 * song.BeatSec(), chord, 0.05);
        for (const Note& n : tune[bar]) {
            double decay = std::min(0.35, n.beats * song.BeatSec() * 0.6);
            AddMarimba(c, song.Sec(bar, n.beat), MidiHz(n.midi), 0.42, decay);
            AddBell(c, song.Sec(bar, n.beat), MidiHz(n.midi + 12), 0.1, decay);
        }
        AddKick(c, song.Sec(bar, 0), 0.5);
        AddKick(c, song.Sec(bar, 2), 0.5);
        if (bar % 4 == 3) {
            AddKick(c, song.Sec(bar, 3.5), 0.4);
        }
        AddSnap(c, song.Sec(bar, 1), 0.25, rng);
        AddSnap(c, song.Sec(bar, 3), 0.25, rng);
        if (bar == kBars - 1) {
            AddSnap(c, song.Sec(bar, 3.5), 0.15, rng);
            AddSnap(c, song.Sec(bar, 3.75), 0.15, rng);
        }
        for (int eighth = 0; eighth < 8; ++eighth) {
            AddShaker(c, song.Sec(bar, eighth * 0.5), eighth % 2 == 1 ? 0.12 : 0.07, rng);
        }
    }
    Reverb(c, 0.18, 0.8, 0.5);
    // A phone speaker plays nothing below about 100 Hz; energy there would only cost headroom.
    HighPass(c, 70);
    SoftSaturate(c, 1.2);
    Normalize(c, 0.8);
    return c;
}

// Battle music, A minor at 140 BPM: four-on-the-floor, octave bass, plucked sixteenth arpeggios
// and a soft square lead. vi-IV-I-V twice, bright enough for a timed puzzle, never tense.
Clip BattleLoop() {
    // clang-format off
    const Chord chords[kBars] = {
        {{57, 60, 64}, 45}, {{57, 60, 65}, 41}, {{55, 60, 64}, 48}, {{55, 59, 62}, 43},
        {{57, 60, 64}, 45}, {{57, 60, 65}, 41}, {{55, 60, 64}, 48}, {{55, 59, 62}, 43},
    };
    const std::vector<Note> tune[kBars] = {
        {{0, 76, .5}, {.5, 76, .5}, {1, 81, .5}, {1.5, 79, .5}, {2, 76, .75}, {2.75, 74, .25}, {3, 72, 1}},
        {{0, 72, .5}, {.5, 74, .5}, {1, 77, 1}, {2, 76, .5}, {2.5, 74, .5}, {3, 72, .5}, {3.5, 69, .5}},
        {{0, 72, .5}, {.5, 76, .5}, {1, 79, 1}, {2, 84, .5}, {2.5, 83, .5}, {3, 79, 1}},
        {{0, 79, .5}, {.5, 81, .5}, {1, 83, 1}, {2, 79, .5}, {2.5, 74, .5}, {3, 71, 1}},
        {{0, 81, .5}, {.5, 81, .25}, {.75, 79, .25}, {1, 76, .5}, {1.5, 81, .5}, {2, 84, 1}, {3, 83, .5},
         {3.5, 81, .5}},
        {{0, 77, .75}, {.75, 81, .25}, {1, 84, .5}, {1.5, 81, .5}, {2, 77, 1}, {3, 76, .5}, {3.5, 77, .5}},
        {{0, 79, .5}, {.5, 76, .5}, {1, 72, .5}, {1.5, 76, .5}, {2, 79, .5}, {2.5, 84, .5}, {3, 83, .5},
         {3.5, 84, .5}},
        {{0, 86, 1.5}, {1.5, 83, .5}, {2, 79, 1}, {3, 74, .5}, {3.5, 71, .5}},
    };
    // clang-format on
    Song song(140, chords);
    Clip& c = song.Out();
    Rng rng(202);
    const int arp[16] = {0, 1, 2, 3, 2, 1, 0, 1, 0, 1, 2, 3, 2, 1, 2, 3};
    for (int bar = 0; bar < kBars; ++bar) {
        const Chord& chord = song.ChordOf(bar);
        const double tones[4] = {chord.voicing[0], chord.voicing[1], chord.voicing[2], chord.voicing[0] + 12};
        for (int step = 0; step < 16; ++step) {
            AddPluck(c,
                     {.startSec = song.Sec(bar, step * 0.25),
                      .freqHz = MidiHz(tones[arp[step]]),
                      .durSec = 0.2,
                      .gain = step % 4 == 0 ? 0.18 : 0.13,
                      .attackSec = 0.002,
                      .releaseSec = 0.05},
                     0.25, 0.6, rng);
        }
        const double bassSteps[8] = {0, 0, 12, 0, 0, 12, 0, 7};
        for (int eighth = 0; eighth < 8; ++eighth) {
            Bass(c, song.Sec(bar, eighth * 0.5), chord.root + bassSteps[eighth], 0.45 * song.BeatSec(), 0.35);
        }
        Pad(c, song.Sec(bar, 0), 4.2 * song.BeatSec(), chord, 0.04);
        for (const Note& n : tune[bar]) {
            double dur = n.beats * song.BeatSec();
            AddBrass(c,
                     {.startSec = song.Sec(bar, n.beat),
                      .freqHz = MidiHz(n.midi),
                      .durSec = dur * 0.95,
                      .gain = 0.16,
                      .attackSec = 0.01,
                      .releaseSec = 0.04,
                      .vibratoHz = 5.5,
                      .vibratoCents = 10,
                      .vibratoDelaySec = 0.2},
                     0.6, true);
            AddBell(c, song.Sec(bar, n.beat), MidiHz(n.midi), 0.1, std::min(0.3, dur * 0.6));
        }
        for (int beat = 0; beat < 4; ++beat) {
            AddKick(c, song.Sec(bar, beat), 0.45);
            AddHat(c, song.Sec(bar, beat + 0.5), 0.12, 0.04, rng);
        }
        AddSnap(c, song.Sec(bar, 1), 0.28, rng);
        AddSnap(c, song.Sec(bar, 3), 0.28, rng);
        for (int sixteenth = 0; sixteenth < 16; ++sixteenth) {
            AddHat(c, song.Sec(bar, sixteenth * 0.25), 0.05, 0.015, rng);
        }
        if (bar == kBars - 1) {
            const double fill[] = {0.12, 0.16, 0.2, 0.24};
            for (int i = 0; i < 4; ++i) {
                AddSnap(c, song.Sec(bar, 3 + i * 0.25), fill[i], rng);
            }
        }
    }
    Reverb(c, 0.14, 0.8, 0.5);
    HighPass(c, 70);
    SoftSaturate(c, 1.2);
    Normalize(c, 0.8);
    return c;
}

const Recipe kMusic[] = {{"main", MainLoop}, {"battle", BattleLoop}};

}  // namespace

std::span<const Recipe> MusicRecipes() {
    return kMusic;
}

}  // namespace sfx
