// Dsp: oscillators, filters, instruments and finishing steps for the clip recipes.
#include "tools/sfx/Dsp.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace sfx {
namespace {

// Partials fade out between 40 % and 45 % of the sample rate: cutting them at Nyquist itself would
// fold their energy back down as a whistle that is not in the score.
double NyquistGuard(double freqHz, int rate) {
    // At 44100 Hz the fade runs from 17640 Hz (full level) to 19845 Hz (silent), so a partial at
    // 18742.5 Hz gets 0.5. A gliding partial therefore fades out smoothly instead of switching
    // off.
    double top = 0.45 * rate;
    double knee = 0.05 * rate;
    return std::clamp((top - freqHz) / knee, 0.0, 1.0);
}

// 1200 cents are an octave, a ratio of 2; 100 cents are a semitone, about 1.0595.
double CentsToRatio(double cents) {
    return std::pow(2.0, cents / 1200.0);
}

// Shared core of the additive voices: partial phases follow freqAt(t) sample by sample.
void AddAdditive(Clip& clip, const NoteDef& note, const std::function<double(double)>& freqAt,
                 std::span<const Partial> partials) {
    // Each partial's phase is accumulated from the frequency of the moment, not computed as
    // frequency times t. With a moving pitch the latter would make the phase jump and the note
    // click or drift.
    const int rate = clip.Rate();
    const long start = clip.Index(note.startSec);
    const long count = static_cast<long>(note.durSec * rate);
    std::vector<double> phases(partials.size(), 0.0);
    for (long n = 0; n < count; ++n) {
        double t = static_cast<double>(n) / rate;
        double cents = 0;
        // The note starts glideCents away from its pitch and eases onto it along a smoothstep.
        // With -200 cents it is 100 cents flat halfway through glideSec and in tune at the end.
        if (note.glideCents != 0 && t < note.glideSec) {
            double x = t / note.glideSec;
            cents += note.glideCents * (1.0 - x * x * (3.0 - 2.0 * x));
        }
        // Vibrato fades in over 0.2 s once the delay has passed. Its sine runs on note time, so it
        // may be anywhere in its cycle by then, but the ramp starts at zero and hides that.
        if (note.vibratoCents != 0 && t > note.vibratoDelaySec) {
            double ramp = std::min(1.0, (t - note.vibratoDelaySec) / 0.2);
            cents += note.vibratoCents * ramp * std::sin(2.0 * kPi * note.vibratoHz * t);
        }
        double freq = freqAt(t) * CentsToRatio(cents);
        double gate = Gate(t, note.durSec, note.attackSec, note.releaseSec) * note.gain;
        double sum = 0;
        for (size_t k = 0; k < partials.size(); ++k) {
            const Partial& p = partials[k];
            double fk = freq * p.ratio;
            phases[k] += 2.0 * kPi * fk / rate;
            // decaySec is the time to fall to 1/e, about 37 %. Zero or less means the partial
            // holds its level and only the gate ends it.
            double decay = p.decaySec > 0 ? std::exp(-t / p.decaySec) : 1.0;
            sum += p.amp * decay * NyquistGuard(fk, rate) * std::sin(phases[k]);
        }
        // Notes may run past the end of the clip: Add wraps them in a loop and drops the excess
        // otherwise.
        clip.Add(start + n, sum * gate);
    }
}

}  // namespace

// Note 69 is 440 Hz and twelve notes double it, so 81 gives 880 Hz. Fractional notes work too.
double MidiHz(double note) {
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

Clip::Clip(int rate, double seconds, bool loop)
    : rate_(rate), loop_(loop), samples_(static_cast<size_t>(std::lround(seconds * rate)), 0.0) {}

long Clip::Index(double sec) const {
    return std::lround(sec * rate_);
}

// Sums into the clip, so voices layer. In a loop, a tail running past the end lands on the
// beginning, which is what makes the seam inaudible.
void Clip::Add(long index, double value) {
    long n = Size();
    if (loop_) {
        index %= n;
        // The remainder keeps the sign of the index in C++: -1 stays -1 and needs n added to
        // become the last sample.
        if (index < 0) {
            index += n;
        }
    } else if (index < 0 || index >= n) {
        return;
    }
    samples_[static_cast<size_t>(index)] += value;
}

// Adds sample for sample without resampling, so both clips need the same rate to keep pitch and
// length.
void Clip::Mix(const Clip& other, double startSec, double gain) {
    long start = Index(startSec);
    for (long i = 0; i < other.Size(); ++i) {
        Add(start + i, other[i] * gain);
    }
}

// A xorshift generator with a final multiply: the same seed gives the same noise, so clips can be
// rebuilt identically. The state must not be zero, because the shifts would keep it zero for good.
double Rng::Uniform() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    uint64_t x = state_ * 0x2545F4914F6CDD1Dull;
    // The top 53 bits over 2^53 fill a double's precision and give a value from 0 up to but not
    // including 1.
    return static_cast<double>(x >> 11) * (1.0 / 9007199254740992.0);
}

// Rises along half a cosine to 1 at attackSec, then falls to 1/e for each further decaySec. The
// tail never quite reaches zero, so a caller that stops at a fixed length needs Gate to close it.
double AttackDecay(double t, double attackSec, double decaySec) {
    if (t < 0) {
        return 0;
    }
    if (t < attackSec) {
        return 0.5 - 0.5 * std::cos(kPi * t / attackSec);
    }
    return decaySec > 0 ? std::exp(-(t - attackSec) / decaySec) : 1.0;
}

// An envelope of 1 with cosine fades at both ends. With durSec 1, inSec 0.1 and outSec 0.2 it is
// 0.5 at t = 0.05 and again at t = 0.9. Where the fades overlap in a short note, the lower one
// wins.
double Gate(double t, double durSec, double inSec, double outSec) {
    if (t < 0 || t > durSec) {
        return 0;
    }
    double g = 1;
    if (inSec > 0 && t < inSec) {
        g = std::min(g, 0.5 - 0.5 * std::cos(kPi * t / inSec));
    }
    if (outSec > 0 && durSec - t < outSec) {
        g = std::min(g, 0.5 - 0.5 * std::cos(kPi * (durSec - t) / outSec));
    }
    return g;
}

// Computes the coefficients and leaves the filter's memory alone, so the cutoff can be moved on
// each sample without a click. q must not be zero.
void Svf::Set(double cutoffHz, double q, int rate) {
    // The tangent below grows without bound as the cutoff nears half the sample rate, so the
    // cutoff is held just under it.
    double fc = std::clamp(cutoffHz, 10.0, 0.49 * rate);
    g_ = std::tan(kPi * fc / rate);
    k_ = 1.0 / q;
    a1_ = 1.0 / (1.0 + g_ * (g_ + k_));
    a2_ = g_ * a1_;
    a3_ = g_ * a2_;
}

// One step of a trapezoidal state-variable filter, giving low, band and high from the same state.
// The three always add back up to the input as low + k_ * band + high.
Svf::Out Svf::Process(double x) {
    double v3 = x - ic2_;
    double v1 = a1_ * ic1_ + a2_ * v3;
    double v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
    ic1_ = 2.0 * v1 - ic1_;
    ic2_ = 2.0 * v2 - ic2_;
    return {v2, v1, x - k_ * v1 - v2};
}

void AddPartials(Clip& clip, const NoteDef& note, std::span<const Partial> partials) {
    double f = note.freqHz;
    AddAdditive(
        clip, note, [f](double) { return f; }, partials);
}

// The pitch moves by equal intervals in equal times, as the ear expects: 200 Hz to 800 Hz passes
// 400 Hz at the halfway point. Both frequencies must be above zero.
void AddSweep(Clip& clip, const NoteDef& note, double endHz, std::span<const Partial> partials) {
    double from = note.freqHz;
    double dur = note.durSec;
    AddAdditive(
        clip, note, [from, endHz, dur](double t) { return from * std::pow(endHz / from, t / dur); },
        partials);
}

// A plucked string in the Karplus-Strong manner: a noise burst circulates in a delay line one
// period long and loses a little on each trip. At 440 Hz with decaySec 0.5 there are 220 trips in
// that time, each keeping about 0.9955, which leaves 1/e.
void AddPluck(Clip& clip, const NoteDef& note, double decaySec, double brightness, Rng& rng) {
    const int rate = clip.Rate();
    const double period = rate / note.freqHz;  // Loop delay in samples, fractional.
    const long start = clip.Index(note.startSec);
    const long count = static_cast<long>(note.durSec * rate);
    const long excitation = static_cast<long>(period);
    // The taps reach back a little over one period and also read a neighbouring slot. The spare
    // slots keep those samples from being overwritten first: 440 Hz at 44100 Hz has a period of
    // 100.2 samples and gets 105 slots.
    const size_t size = static_cast<size_t>(std::ceil(period)) + 4;
    // Per trip round the loop the string loses this much; a trip lasts one period.
    const double loss = std::exp(-1.0 / (decaySec * note.freqHz));

    // A pick is a burst of noise one period long; low-passing it makes a softer, rounder pluck.
    std::vector<double> burst(static_cast<size_t>(excitation));
    double smooth = 0;
    double mean = 0;
    // Brightness 1 gives a coefficient of 1 and leaves the noise as it is. Brightness 0 gives
    // 0.05, a heavy smoothing that still lets some of the burst through.
    double coeff = 0.05 + 0.95 * std::clamp(brightness, 0.0, 1.0);
    for (double& b : burst) {
        smooth += coeff * (rng.Bipolar() - smooth);
        b = smooth;
        mean += smooth;
    }
    // A frequency above the sample rate leaves an empty burst, and the lower bound of 1 avoids
    // dividing by zero.
    mean /= std::max<long>(1, excitation);
    for (double& b : burst) {
        b -= mean;  // A pick with DC would thump.
    }

    std::vector<double> line(size, 0.0);
    // Reads between two samples by linear interpolation, because the period is rarely a whole
    // number. Positions before the note began count as silence.
    auto tap = [&](double pos) {
        if (pos < 0) {
            return 0.0;
        }
        long i = static_cast<long>(pos);
        double frac = pos - static_cast<double>(i);
        return line[static_cast<size_t>(i) % size] * (1.0 - frac) +
               line[static_cast<size_t>(i + 1) % size] * frac;
    };
    for (long n = 0; n < count; ++n) {
        // Averaging the two taps half a sample either side of one period is the classic string
        // loss filter, and keeps the loop delay at exactly one period, so the note is in tune.
        double pos = static_cast<double>(n) - period;
        double y = loss * 0.5 * (tap(pos + 0.5) + tap(pos - 0.5));
        // The burst enters during the first period only; from then on the line feeds on its own
        // output.
        if (n < excitation) {
            y += burst[static_cast<size_t>(n)];
        }
        line[static_cast<size_t>(n) % size] = y;
        double t = static_cast<double>(n) / rate;
        // The gate shapes what is heard, not what goes back into the line, so attack and release
        // do not disturb the string's own decay.
        clip.Add(start + n, y * note.gain * Gate(t, note.durSec, note.attackSec, note.releaseSec));
    }
}

// Has its own loop because the harmonic weights change with the envelope on each sample, while
// AddAdditive takes fixed partial levels. Glide and vibrato work as they do there.
void AddBrass(Clip& clip, const NoteDef& note, double brightness, bool squareish) {
    const int rate = clip.Rate();
    const long start = clip.Index(note.startSec);
    const long count = static_cast<long>(note.durSec * rate);
    constexpr int kMaxHarmonics = 24;
    std::array<double, kMaxHarmonics> phases{};
    for (long n = 0; n < count; ++n) {
        double t = static_cast<double>(n) / rate;
        double cents = 0;
        if (note.glideCents != 0 && t < note.glideSec) {
            double x = t / note.glideSec;
            cents += note.glideCents * (1.0 - x * x * (3.0 - 2.0 * x));
        }
        if (note.vibratoCents != 0 && t > note.vibratoDelaySec) {
            double ramp = std::min(1.0, (t - note.vibratoDelaySec) / 0.2);
            cents += note.vibratoCents * ramp * std::sin(2.0 * kPi * note.vibratoHz * t);
        }
        double freq = note.freqHz * CentsToRatio(cents);
        // Gain is left out here and applied at the end, since this value also steers the
        // brightness and a quiet note should not turn dull for being quiet.
        double gate = Gate(t, note.durSec, note.attackSec, note.releaseSec);
        // Harmonic k weighs rolloff^(k-1) on top of the saw's 1/k: dark while the note speaks,
        // brighter once it is fully blown.
        double rolloff = 0.3 + 0.55 * std::clamp(brightness, 0.0, 1.0) * gate;
        double sum = 0;
        double weight = 1;
        // At brightness 1 and a full gate rolloff is 0.85, so harmonic 3 weighs 0.7225 / 3, about
        // 0.24. With the gate closed rolloff is 0.3 and harmonic 3 drops to 0.03.
        for (int k = 1; k <= kMaxHarmonics; ++k, weight *= rolloff) {
            double fk = freq * k;
            phases[static_cast<size_t>(k - 1)] += 2.0 * kPi * fk / rate;
            // Leaving out the even harmonics gives the hollow, square-like tone. The skip comes
            // after the phase update, and the loop header still lowers the weight, so the odd
            // harmonics keep the levels they have in the full sound.
            if (squareish && k % 2 == 0) {
                continue;
            }
            sum += weight / k * NyquistGuard(fk, rate) * std::sin(phases[static_cast<size_t>(k - 1)]);
        }
        clip.Add(start + n, sum * gate * note.gain);
    }
}

void AddBell(Clip& clip, double startSec, double freqHz, double gain, double decaySec) {
    // Celesta-like: mostly harmonic, with two slightly stretched upper partials for the shimmer.
    const Partial partials[] = {
        {1.0, 1.0, decaySec},          {2.0, 0.35, decaySec * 0.55},  {3.0, 0.12, decaySec * 0.35},
        {4.16, 0.08, decaySec * 0.22}, {5.43, 0.04, decaySec * 0.15},
    };
    // After five decay times the fundamental is down to about 0.7 %, and the release over the last
    // decaySec takes the rest to zero. A decay of 0.4 s makes a 2 s note.
    NoteDef note{.startSec = startSec,
                 .freqHz = freqHz,
                 .durSec = decaySec * 5.0,
                 .gain = gain,
                 .attackSec = 0.0015,
                 .releaseSec = decaySec};
    AddPartials(clip, note, partials);
}

void AddMarimba(Clip& clip, double startSec, double freqHz, double gain, double decaySec) {
    // A tuned bar: the fundamental, its overtone near four times up, and a short knock above.
    const Partial partials[] = {
        {1.0, 1.0, decaySec}, {3.93, 0.3, decaySec * 0.25}, {9.2, 0.08, decaySec * 0.08}};
    // The top partial leaves the audible range first on high notes: at 2000 Hz it sits at 18400
    // Hz, where NyquistGuard at a 44100 Hz rate already cuts it to about 0.66.
    NoteDef note{.startSec = startSec,
                 .freqHz = freqHz,
                 .durSec = decaySec * 5.0,
                 .gain = gain,
                 .attackSec = 0.001,
                 .releaseSec = decaySec};
    AddPartials(clip, note, partials);
}

void AddCoin(Clip& clip, double startSec, double freqHz, double gain, double decaySec) {
    // A small metal disc: its plate modes are far from harmonic, which is what says "metal".
    const Partial partials[] = {
        {1.0, 1.0, decaySec},
        {2.32, 0.5, decaySec * 0.8},
        {4.25, 0.3, decaySec * 0.5},
        {6.63, 0.15, decaySec * 0.35},
    };
    // The near-instant attack makes the strike; the upper modes then ring for a good part of the
    // decay, unlike the marimba's short knock.
    NoteDef note{.startSec = startSec,
                 .freqHz = freqHz,
                 .durSec = decaySec * 5.0,
                 .gain = gain,
                 .attackSec = 0.0005,
                 .releaseSec = decaySec};
    AddPartials(clip, note, partials);
}

// Each call draws one random number per sample from the shared generator, so adding, removing or
// reordering noise calls changes the noise of those after it.
void AddNoise(Clip& clip, const NoiseDef& def, Rng& rng) {
    const int rate = clip.Rate();
    const long start = clip.Index(def.startSec);
    const long count = static_cast<long>(def.durSec * rate);
    Svf filter;
    for (long n = 0; n < count; ++n) {
        double t = static_cast<double>(n) / rate;
        // The cutoff glides from fromHz to toHz by equal ratios, so both must be above zero. Equal
        // values keep it fixed.
        filter.Set(def.fromHz * std::pow(def.toHz / def.fromHz, t / def.durSec), def.q, rate);
        Svf::Out out = filter.Process(rng.Bipolar());
        double x = def.mode == NoiseMode::Low ? out.low : def.mode == NoiseMode::Band ? out.band : out.high;
        // AttackDecay shapes the hit and Gate closes the tail. The gate's fade-in is 0 because the
        // attack is already in the first factor.
        double env = AttackDecay(t, def.attackSec, def.decaySec) * Gate(t, def.durSec, 0, def.releaseSec);
        clip.Add(start + n, x * env * def.gain);
    }
}

void AddKick(Clip& clip, double startSec, double gain) {
    // Pitch falls from 160 Hz to 48 Hz in a few tens of milliseconds; the second harmonic keeps
    // the kick audible on a phone speaker that cannot play 50 Hz.
    const Partial partials[] = {{1.0, 1.0, 0.16}, {2.0, 0.25, 0.06}};
    // The frequency here is not used: AddAdditive takes the pitch from the function passed below.
    NoteDef note{.startSec = startSec,
                 .freqHz = 1.0,
                 .durSec = 0.32,
                 .gain = gain,
                 .attackSec = 0.001,
                 .releaseSec = 0.05};
    // The drop is exponential towards 48 Hz: 160 Hz at the start and about 89 Hz after 30 ms.
    // AddSweep would spread the fall over the whole note.
    AddAdditive(
        clip, note, [](double t) { return 48.0 + 112.0 * std::exp(-t / 0.03); }, partials);
    // Seeded from the start time in milliseconds, so a kick at a given time always gets the same
    // click and needs no generator from the caller. The added 7 keeps the seed from being zero at
    // time 0.
    Rng rng(static_cast<uint64_t>(startSec * 1000.0) + 7);
    AddNoise(clip,
             {.startSec = startSec,
              .durSec = 0.02,
              .gain = gain * 0.2,
              .mode = NoiseMode::Low,
              .fromHz = 3000,
              .toHz = 1500,
              .attackSec = 0.0005,
              .decaySec = 0.004,
              .releaseSec = 0.005},
             rng);
}

void AddSnap(Clip& clip, double startSec, double gain, Rng& rng) {
    // A clap is a few bursts a hair apart, then the room's ring.
    for (int burst = 0; burst < 3; ++burst) {
        // The bursts start at 0, 9 and 18 ms and last 30 ms each, so they overlap; the 6 ms decay
        // is what keeps them apart to the ear.
        AddNoise(clip,
                 {.startSec = startSec + burst * 0.009,
                  .durSec = 0.03,
                  .gain = gain * 0.8,
                  .fromHz = 1700,
                  .toHz = 1500,
                  .q = 1.1,
                  .attackSec = 0.0008,
                  .decaySec = 0.006},
                 rng);
    }
    // The ring starts at 20 ms, just after the last burst, and decays ten times as slowly.
    AddNoise(clip,
             {.startSec = startSec + 0.02,
              .durSec = 0.22,
              .gain = gain,
              .fromHz = 1900,
              .toHz = 1500,
              .q = 0.9,
              .attackSec = 0.002,
              .decaySec = 0.06,
              .releaseSec = 0.04},
             rng);
    // A short 210 Hz thump under the noise gives the snap some body.
    const Partial body[] = {{1.0, 1.0, 0.035}};
    AddPartials(
        clip, {.startSec = startSec, .freqHz = 210, .durSec = 0.12, .gain = gain * 0.35, .attackSec = 0.001},
        body);
}

void AddHat(Clip& clip, double startSec, double gain, double decaySec, Rng& rng) {
    // Start and end cutoff are equal, so the high-pass stays put. The length follows decaySec,
    // which lets one recipe serve both short closed hats and long open ones.
    AddNoise(clip,
             {.startSec = startSec,
              .durSec = decaySec * 5.0,
              .gain = gain,
              .mode = NoiseMode::High,
              .fromHz = 7000,
              .toHz = 7000,
              .q = 0.8,
              .attackSec = 0.0008,
              .decaySec = decaySec,
              .releaseSec = decaySec},
             rng);
}

void AddShaker(Clip& clip, double startSec, double gain, Rng& rng) {
    // The 8 ms attack, ten times the hat's, turns the hit into a swish, and the rising cutoff
    // brightens it as it fades.
    AddNoise(clip,
             {.startSec = startSec,
              .durSec = 0.1,
              .gain = gain,
              .fromHz = 6000,
              .toHz = 6500,
              .q = 1.2,
              .attackSec = 0.008,
              .decaySec = 0.03,
              .releaseSec = 0.03},
             rng);
}

// The clip keeps its length, so a one-shot needs silence at its end for the tail to ring out in;
// what would come later is cut off.
void Reverb(Clip& clip, double wet, double roomSize, double damping) {
    // Freeverb's mono core: eight damped combs in parallel into four allpasses in series, with its
    // tunings scaled from 44.1 kHz.
    static constexpr int kCombs[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static constexpr int kAllpasses[] = {556, 441, 341, 225};
    struct Line {
        std::vector<double> buf;
        size_t pos = 0;
        double store = 0;
    };
    auto make = [&](int tuning) {
        Line line;
        // Scales the delay with the sample rate: 1116 samples at 44.1 kHz become 558 at 22.05 kHz.
        // At least one sample is kept, because the position is taken modulo the buffer size.
        line.buf.assign(static_cast<size_t>(std::max(1L, std::lround(tuning * clip.Rate() / 44100.0))), 0.0);
        return line;
    };
    std::vector<Line> combs;
    std::vector<Line> allpasses;
    for (int tuning : kCombs) {
        combs.push_back(make(tuning));
    }
    for (int tuning : kAllpasses) {
        allpasses.push_back(make(tuning));
    }
    const double damp = damping * 0.4;
    auto process = [&](double x) {
        // Eight resonating combs add up to far more than their input, so the signal goes in small
        // and is raised again on return.
        double in = x * 0.015;
        double out = 0;
        for (Line& c : combs) {
            double y = c.buf[c.pos];
            // A low-pass inside the feedback path: the highs lose more on each trip than the lows,
            // as in a furnished room. roomSize is the feedback gain and has to stay below 1 for
            // the tail to die away.
            c.store = y * (1.0 - damp) + c.store * damp;
            c.buf[c.pos] = in + c.store * roomSize;
            c.pos = (c.pos + 1) % c.buf.size();
            out += y;
        }
        // The allpasses run one after another and smear the combs' echoes into a dense wash while
        // leaving the tonal balance nearly alone.
        for (Line& a : allpasses) {
            double y = a.buf[a.pos];
            a.buf[a.pos] = out + y * 0.5;
            a.pos = (a.pos + 1) % a.buf.size();
            out = y - out;
        }
        return out * 3.0;
    };
    std::vector<double>& s = clip.Samples();
    const std::vector<double> dry = s;
    if (clip.IsLoop()) {
        // Run one lap first, so the loop's own tail is already ringing when it starts again.
        for (double x : dry) {
            process(x);
        }
    }
    for (size_t i = 0; i < s.size(); ++i) {
        // The dry signal stays at full level and the reverb comes on top, so the peak can rise.
        s[i] = dry[i] + wet * process(dry[i]);
    }
}

void RemoveDc(Clip& clip) {
    // One-pole high-pass at about 15 Hz: below anything musical, above the drift that costs
    // headroom and thumps when a clip starts.
    const double r = 1.0 - 2.0 * kPi * 15.0 / clip.Rate();
    std::vector<double>& s = clip.Samples();
    double x1 = 0;
    double y1 = 0;
    // Outputs the change in the input plus a slowly fading memory. A constant input has no change,
    // so its share decays to nothing.
    auto step = [&](double x) {
        double y = x - x1 + r * y1;
        x1 = x;
        y1 = y;
        return y;
    };
    // The first lap's output is thrown away. It leaves the filter in the state it has at the
    // loop's end, so the start joins on without a step.
    if (clip.IsLoop()) {
        for (double x : s) {
            step(x);
        }
    }
    for (double& x : s) {
        x = step(x);
    }
}

void HighPass(Clip& clip, double cutoffHz) {
    Svf filter;
    // A q of 0.7071 gives the flattest response, with no bump at the cutoff.
    filter.Set(cutoffHz, 0.7071, clip.Rate());
    std::vector<double>& s = clip.Samples();
    if (clip.IsLoop()) {
        for (double x : s) {
            filter.Process(x);
        }
    }
    for (double& x : s) {
        x = filter.Process(x).high;
    }
}

// Quiet samples pass almost unchanged, since tanh(drive * x) / drive is close to x for small
// values, while peaks bend towards a ceiling of 1 / drive. With drive 2 a sample of 1.0 becomes
// about 0.48. drive must not be zero.
void SoftSaturate(Clip& clip, double drive) {
    for (double& x : clip.Samples()) {
        x = std::tanh(drive * x) / drive;
    }
}

void FadeEnds(Clip& clip, double inSec, double outSec) {
    const double dur = clip.Seconds();
    for (long i = 0; i < clip.Size(); ++i) {
        double t = static_cast<double>(i) / clip.Rate();
        // Gate reaches zero exactly at both ends, so the first and last samples are silence.
        clip[i] *= Gate(t, dur - 1.0 / clip.Rate(), inSec, outSec);
    }
}

// Scales the loudest sample to peak, up or down: a top of 0.3 and a peak of 0.9 multiply
// everything by 3. Steps that change levels belong before it.
void Normalize(Clip& clip, double peak) {
    double top = 0;
    for (double x : clip.Samples()) {
        top = std::max(top, std::abs(x));
    }
    // A silent clip has nothing to scale and would divide by zero.
    if (top <= 0) {
        return;
    }
    for (double& x : clip.Samples()) {
        x *= peak / top;
    }
}

std::vector<uint8_t> EncodeWav(const Clip& clip) {
    std::vector<uint8_t> out;
    // WAV numbers are little-endian, so the lowest byte goes first: 44100, or 0xAC44, in four
    // bytes is 44 AC 00 00.
    auto put = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            out.push_back(static_cast<uint8_t>(value >> (8 * i)));
        }
    };
    auto tag = [&](const char* four) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<uint8_t>(four[i]));
        }
    };
    // Two bytes per sample, one channel.
    const uint32_t dataBytes = static_cast<uint32_t>(clip.Size()) * 2;
    out.reserve(44 + dataBytes);
    const uint32_t rate = static_cast<uint32_t>(clip.Rate());
    tag("RIFF");
    // The RIFF size leaves out its own tag and size field, so it is the 44-byte header minus 8,
    // plus the data.
    put(36 + dataBytes, 4);
    tag("WAVE");
    tag("fmt ");
    // Length of the format fields that follow, up to the data tag.
    put(16, 4);
    put(1, 2);  // PCM
    put(1, 2);  // mono
    put(rate, 4);
    // Bytes per second, then bytes per sample frame, then bits per sample; the three must agree
    // with the 16-bit mono data.
    put(rate * 2, 4);
    put(2, 2);
    put(16, 2);
    tag("data");
    put(dataBytes, 4);
    for (double x : clip.Samples()) {
        // Samples beyond full scale are clipped: 1.2 would be 39320, which wraps to a loud
        // negative value in 16 bits. The limits are symmetric, so -32768 is not used.
        long v = std::clamp(std::lround(x * 32767.0), -32767L, 32767L);
        // Going through int16_t and uint16_t keeps the two's complement bits without sign
        // extension: -1 is written as FF FF.
        put(static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(v))), 2);
    }
    return out;
}

}  // namespace sfx
