// Dsp: the small sound kit the clip recipes are written with: a mono clip that one-shots clip at
// the edges and loops wrap around, oscillators and instruments that add one note each, filters, a
// room reverb and the finishing steps (DC removal, fades, normalising, 16-bit WAV). Everything is
// double precision and seeded, so a recipe renders to the same bytes on every run.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace sfx {

constexpr double kPi = 3.14159265358979323846;

// Equal-tempered pitch of a MIDI note (69 = A4 = 440 Hz).
double MidiHz(double note);

// A mono clip under construction. Samples are nominally in [-1, 1] once normalised.
class Clip {
public:
    Clip(int rate, double seconds, bool loop = false);

    int Rate() const { return rate_; }
    bool IsLoop() const { return loop_; }
    long Size() const { return static_cast<long>(samples_.size()); }
    double Seconds() const { return static_cast<double>(samples_.size()) / rate_; }
    long Index(double sec) const;  // Nearest sample.

    // Adds into a sample. Loops wrap the index; one-shots drop what falls outside.
    void Add(long index, double value);
    double& operator[](long index) { return samples_[static_cast<size_t>(index)]; }
    double operator[](long index) const { return samples_[static_cast<size_t>(index)]; }
    std::vector<double>& Samples() { return samples_; }
    const std::vector<double>& Samples() const { return samples_; }

    // Mixes another clip in at startSec, scaled.
    void Mix(const Clip& other, double startSec, double gain);

private:
    int rate_;
    bool loop_;
    std::vector<double> samples_;
};

// Deterministic noise and choices (xorshift64*); one per recipe, seeded by hand.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    double Uniform();  // [0, 1)
    double Range(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
    double Bipolar() { return Range(-1.0, 1.0); }

private:
    uint64_t state_;
};

// Raised-cosine rise over attackSec, then exponential fall with time constant decaySec (0: hold).
double AttackDecay(double t, double attackSec, double decaySec);
// 1 inside [0, durSec] with raised-cosine edges of the given lengths, 0 outside.
double Gate(double t, double durSec, double inSec, double outSec);

// Zavalishin's topology-preserving state-variable filter: stable while its cutoff moves every sample.
class Svf {
public:
    struct Out {
        double low, band, high;
    };
    void Set(double cutoffHz, double q, int rate);
    Out Process(double x);

private:
    double g_ = 0, k_ = 1, a1_ = 0, a2_ = 0, a3_ = 0, ic1_ = 0, ic2_ = 0;
};

// One sine partial of a note: frequency ratio to the fundamental, amplitude, decay time constant
// (0: no decay of its own).
struct Partial {
    double ratio, amp, decaySec;
};

struct NoteDef {
    double startSec = 0;
    double freqHz = 440;
    double durSec = 0.5;  // Including the release.
    double gain = 1;
    double attackSec = 0.005;
    double releaseSec = 0.03;
    double vibratoHz = 0;
    double vibratoCents = 0;
    double vibratoDelaySec = 0.15;  // Vibrato fades in after this, as a player would add it.
    double glideCents = 0;          // Starts this far off pitch and settles...
    double glideSec = 0.05;         // ...within this time.
};

// Sum of sine partials; partials at or above Nyquist are left out, so nothing aliases.
void AddPartials(Clip& clip, const NoteDef& note, std::span<const Partial> partials);
// Sine partials gliding exponentially from note.freqHz to endHz over the note (whistles, pops).
void AddSweep(Clip& clip, const NoteDef& note, double endHz, std::span<const Partial> partials);
// Karplus-Strong string: brightness 0..1 shapes the pick, decaySec the ring.
void AddPluck(Clip& clip, const NoteDef& note, double decaySec, double brightness, Rng& rng);
// Band-limited sawtooth (or odd-only square when squareish) whose upper harmonics swell with the
// envelope, the way a horn brightens as it is blown harder.
void AddBrass(Clip& clip, const NoteDef& note, double brightness, bool squareish = false);

// Instruments built from the above.
void AddBell(Clip& clip, double startSec, double freqHz, double gain, double decaySec = 0.6);
void AddMarimba(Clip& clip, double startSec, double freqHz, double gain, double decaySec = 0.35);
void AddCoin(Clip& clip, double startSec, double freqHz, double gain, double decaySec = 0.15);

// Filtered noise: a filter mode, a cutoff gliding exponentially from fromHz to toHz, and an
// amplitude envelope over the duration.
enum class NoiseMode { Low, Band, High };
struct NoiseDef {
    double startSec = 0;
    double durSec = 0.2;
    double gain = 1;
    NoiseMode mode = NoiseMode::Band;
    double fromHz = 1000;
    double toHz = 1000;
    double q = 0.7;
    double attackSec = 0.002;
    double decaySec = 0;  // Exponential time constant; 0 holds.
    double releaseSec = 0.01;
};
void AddNoise(Clip& clip, const NoiseDef& def, Rng& rng);

// Drum kit for the music and the impacts.
void AddKick(Clip& clip, double startSec, double gain);
void AddSnap(Clip& clip, double startSec, double gain, Rng& rng);  // Clap-like snare.
void AddHat(Clip& clip, double startSec, double gain, double decaySec, Rng& rng);
void AddShaker(Clip& clip, double startSec, double gain, Rng& rng);

// Whole-clip steps. Loops are processed as if they repeated forever, so the seam stays seamless.
void Reverb(Clip& clip, double wet, double roomSize, double damping);
void RemoveDc(Clip& clip);
void HighPass(Clip& clip, double cutoffHz);   // 12 dB per octave.
void SoftSaturate(Clip& clip, double drive);  // tanh; drive 1 is gentle.
void FadeEnds(Clip& clip, double inSec, double outSec);
void Normalize(Clip& clip, double peak);

// 16-bit PCM mono RIFF/WAVE bytes.
std::vector<uint8_t> EncodeWav(const Clip& clip);

}  // namespace sfx
