/*
 * Synthesises the sound effects and writes them as 16-bit files. WriteSoundEffects asks
 * SynthesiseEffect for each number; that calls Render, which picks a recipe, then fades, levels
 * and converts the result. The recipes fill a buffer whose length comes from the table, building
 * on shared envelopes, oscillators, filters and the Add helpers, which mix into what is already
 * there. A recipe's levels matter only relative to each other, since the finished wave is scaled
 * to a fixed peak. Filters and oscillators carry state from sample to sample, so they are made
 * afresh for each sound and stepped in time order.
 */
#include "mkdemo/sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "datakit/sound_writer.h"
#include "mkdemo/painter.h"

namespace mkdemo {

// The index is the effect's number, used by Render's cases and in the file names, so moving an
// entry means moving its case too. The seconds set the buffer's length: whatever a recipe would
// play beyond them is cut off.
const EffectInfo SOUND_EFFECTS[SOUND_EFFECT_COUNT] = {
    {.what = "confirm: two rising bell notes", .seconds = 0.22f},
    {.what = "cursor: a short tick", .seconds = 0.05f},
    {.what = "sword swing: a whoosh", .seconds = 0.30f},
    {.what = "heavy slash: blade impact with a metal ring", .seconds = 0.40f},
    {.what = "blast: a medium explosion", .seconds = 0.70f},
    {.what = "cancel: two falling notes", .seconds = 0.16f},
    {.what = "encounter: a rising rush ending in a stab", .seconds = 1.00f},
    {.what = "beam shot: a falling laser zap", .seconds = 0.55f},
    {.what = "cannon blast: a deep boom", .seconds = 1.00f},
    {.what = "blunt hit: a punch", .seconds = 0.20f},
    {.what = "claw strike: a tearing crunch", .seconds = 0.30f},
    {.what = "great explosion: rolling blasts", .seconds = 1.20f},
    {.what = "fire burst: a roaring flare", .seconds = 0.60f},
    {.what = "ice: crystals shattering", .seconds = 0.60f},
    {.what = "heal: a rising sparkle", .seconds = 0.90f},
    {.what = "heavy gun shot", .seconds = 0.45f},
    {.what = "light gun shot", .seconds = 0.25f},
    {.what = "lightning: an electric crackle", .seconds = 0.50f},
    {.what = "blade hit: a quick cut", .seconds = 0.18f},
    {.what = "charge-up: a rising hum", .seconds = 1.00f},
    {.what = "missile launch: a rising hiss", .seconds = 0.80f},
    {.what = "engine hum, played looping", .seconds = 1.00f},
    {.what = "strike: a short thump", .seconds = 0.15f},
    {.what = "whirlwind: sweeping gusts", .seconds = 0.70f},
    {.what = "quake: a heavy slam and rumble", .seconds = 1.00f},
    {.what = "event chime: three soft bells", .seconds = 1.20f},
    {.what = "power down: a falling wobble", .seconds = 0.60f},
};

namespace {

constexpr f32 PI = 3.14159265358979f;
constexpr f32 TAU = 2.0f * PI;
constexpr f32 DT = 1.0f / static_cast<f32>(SOUND_RATE);
// Kept at 0.45 of the rate, a little under the half at which a tone starts to fold back.
constexpr f32 NYQUIST = static_cast<f32>(SOUND_RATE) * 0.45f;

using Wave = std::vector<f32>;

f32 Clamp01(f32 v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}
f32 TimeOf(size_t i) {
    return static_cast<f32>(i) * DT;
}

// An exponential glide from a to b over the given time, then b.
f32 Glide(f32 a, f32 b, f32 t, f32 time) {
    // Equal times give equal ratios, as pitch is heard: from 110 to 440 the halfway value is 220.
    // Both ends must be above zero, because b / a is raised to a power.
    return t >= time ? b : a * std::pow(b / a, t / time);
}

// Attack then exponential decay with time constant tau.
f32 Strike(f32 t, f32 attack, f32 tau) {
    // Silence before zero lets a recipe delay a sound by passing t minus its start.
    if (t < 0.0f) return 0.0f;
    if (t < attack) return t / attack;
    // The level is 1 when the attack ends and about 0.37 one tau later.
    return std::exp(-(t - attack) / tau);
}

// A phase that follows a changing frequency.
class Oscillator {
  public:
    // Adding up the phase keeps the wave continuous while the frequency changes. Each call moves
    // on by one sample, so calling two of the shapes on one oscillator for the same sample would
    // double its pitch.
    f32 Step(f32 frequency) {
        phase += frequency * DT;
        // Only the fraction is kept, so precision does not fade as the sound goes on.
        phase -= std::floor(phase);
        return phase;
    }
    f32 Sine(f32 frequency) { return std::sin(TAU * Step(frequency)); }
    f32 Saw(f32 frequency) { return 2.0f * Step(frequency) - 1.0f; }
    // duty is the share of the cycle spent high. Away from a half the wave is lopsided: at 0.3 it
    // averages -0.4.
    f32 Square(f32 frequency, f32 duty = 0.5f) { return Step(frequency) < duty ? 1.0f : -1.0f; }
    f32 Triangle(f32 frequency) {
        f32 p = Step(frequency);
        return p < 0.5f ? 4.0f * p - 1.0f : 3.0f - 4.0f * p;
    }

    // Open to callers, since BeamShot adds its own offset to the phase after a Step.
    f32 phase = 0.0f;
};

// A state-variable filter (the trapezoidal form, stable at any cutoff): low,
// band and high outputs of one input.
class Filter {
  public:
    // Advances the filter by one sample and sets all three outputs. Low, Band and High each call
    // it, so a filter should serve one of them, once per sample.
    void Run(f32 input, f32 cutoff, f32 q) {
        // The tangent below shoots up as the cutoff nears half the rate, so moving cutoffs are
        // held inside the range.
        f32 fc = std::clamp(cutoff, 10.0f, static_cast<f32>(SOUND_RATE) * 0.45f);
        f32 g = std::tan(PI * fc * DT);
        // k is the damping: a higher q gives a sharper resonance, and a q under 0.5 counts as 0.5.
        f32 k = 1.0f / std::max(q, 0.5f);
        f32 a1 = 1.0f / (1.0f + g * (g + k));
        f32 a2 = g * a1;
        f32 a3 = g * a2;
        f32 v3 = input - ic2;
        f32 v1 = a1 * ic1 + a2 * v3;
        f32 v2 = ic2 + a2 * ic1 + a3 * v3;
        // The state for the next sample must come from this sample's v1 and v2, so it is updated
        // after both are known.
        ic1 = 2.0f * v1 - ic1;
        ic2 = 2.0f * v2 - ic2;
        low = v2;
        band = v1;
        high = input - k * v1 - v2;
    }
    f32 Low(f32 input, f32 cutoff, f32 q = 0.707f) {
        Run(input, cutoff, q);
        return low;
    }
    f32 Band(f32 input, f32 cutoff, f32 q = 2.0f) {
        Run(input, cutoff, q);
        return band;
    }
    f32 High(f32 input, f32 cutoff, f32 q = 0.707f) {
        Run(input, cutoff, q);
        return high;
    }

    f32 low = 0.0f, band = 0.0f, high = 0.0f;

  private:
    // The two integrators' memory. It starts at rest and carries over between calls, which
    // EngineHum relies on.
    f32 ic1 = 0.0f, ic2 = 0.0f;
};

// Takes an effect's number, not a length; the n passed to the recipes is that same number.
Wave Silence(u32 number) {
    return Wave(EffectSampleCount(number), 0.0f);
}

// A bell: a few inharmonic partials and a touch of FM for the strike.
f32 Bell(f32 t, f32 frequency, f32 tau) {
    if (t < 0.0f) return 0.0f;
    f32 env = Strike(t, 0.002f, tau);
    // The modulation dies away with a constant of 0.05 s, so the strike is bright and the ringing
    // nearly pure.
    f32 mod = std::sin(TAU * frequency * 3.5f * t) * 1.2f * std::exp(-t / 0.05f);
    f32 v = std::sin(TAU * frequency * t + mod);
    // Partials above the band would fold back as stray tones.
    if (frequency * 2.76f < NYQUIST)
        v += 0.35f * std::sin(TAU * frequency * 2.76f * t) * std::exp(-t / (tau * 0.4f));
    if (frequency * 5.4f < NYQUIST)
        v += 0.15f * std::sin(TAU * frequency * 5.4f * t) * std::exp(-t / (tau * 0.2f));
    return env * v;
}

// A band of noise whose centre moves: swings, wind and hiss.
void AddWhoosh(Wave& w, Noise& noise, f32 start, f32 length, f32 fromHz, f32 peakHz, f32 level) {
    // The filter is local, so each gust starts from rest even when several are mixed into one
    // wave.
    Filter filter;
    for (size_t i = 0; i < w.size(); ++i) {
        f32 t = TimeOf(i) - start;
        if (t < 0.0f || t > length) continue;
        f32 x = t / length;
        // The centre peaks at x = 0.38 and is back at fromHz by x = 0.77, where min holds it. A
        // gust of 0.28 s from 500 to 3200 Hz is highest after about 0.11 s.
        f32 centre = fromHz + (peakHz - fromHz) * std::sin(PI * std::min(1.0f, x * 1.3f));
        // The squared sine is zero at both ends, so a gust can start or stop mid-sound without a
        // click; the last factor weights it toward its beginning.
        f32 env = std::pow(std::sin(PI * x), 2.0f) * (1.0f - 0.5f * x);
        w[i] += level * env * filter.Band(noise.Signed(), centre, 3.0f);
    }
}

// A short crack of noise with a falling thump under it: shots and hits.
void AddImpact(Wave& w, Noise& noise, f32 start, f32 crackTau, f32 bodyHz, f32 bodyTau, f32 level) {
    Filter body;
    Oscillator thump;
    for (size_t i = 0; i < w.size(); ++i) {
        f32 t = TimeOf(i) - start;
        if (t < 0.0f) continue;
        // The crack and the low body draw separate noise values, so they do not move in step.
        f32 crack = noise.Signed() * std::exp(-t / crackTau);
        f32 low =
            body.Low(noise.Signed(), 900.0f * std::exp(-t / 0.1f) + 150.0f) * std::exp(-t / bodyTau) * 2.0f;
        // The thump falls to 35% of its pitch: with bodyHz 120 and bodyTau 0.2 it reaches 42 Hz
        // after 0.3 s.
        f32 tone = thump.Sine(Glide(bodyHz, bodyHz * 0.35f, t, bodyTau * 1.5f)) * std::exp(-t / bodyTau);
        w[i] += level * (0.7f * crack + low + 0.9f * tone);
    }
}

// Rumbling low noise, for explosions.
void AddBlast(Wave& w, Noise& noise, f32 start, f32 fromHz, f32 toHz, f32 tau, f32 level) {
    Filter filter, second;
    Oscillator sub;
    for (size_t i = 0; i < w.size(); ++i) {
        f32 t = TimeOf(i) - start;
        if (t < 0.0f) continue;
        // The cutoff falls while the level does, so the blast darkens as it fades.
        f32 cutoff = Glide(fromHz, toHz, t, tau * 2.0f);
        f32 env = Strike(t, 0.004f, tau);
        // Crackle: sparse loud grains early on, softened by the same filter.
        f32 grain = noise.Unit() < 0.004f * std::exp(-t / 0.25f) ? noise.Signed() * 6.0f : 0.0f;
        // Two low-pass filters in a row cut the highs more steeply than one.
        f32 n = second.Low(filter.Low(noise.Signed() + grain, cutoff, 0.9f), cutoff * 1.5f);
        f32 boom = sub.Sine(Glide(90.0f, 35.0f, t, 0.4f)) * Strike(t, 0.002f, tau * 0.8f);
        w[i] += level * (3.0f * n * env + 0.8f * boom);
    }
}

Wave Confirm(u32 n) {
    Wave w = Silence(n);
    for (size_t i = 0; i < w.size(); ++i) {
        f32 t = TimeOf(i);
        // Bell returns 0 for negative times, so the second note stays silent until 0.065 s.
        w[i] = Bell(t, 1318.5f, 0.06f) + Bell(t - 0.065f, 1975.5f, 0.08f);
    }
    return w;
}

Wave Cursor(u32 n) {
    Wave w = Silence(n);
    Oscillator o;
    Filter f;
    for (size_t i = 0; i < w.size(); ++i) {
        f32 t = TimeOf(i);
        // The low-pass takes the edge off the square wave, and the short decay leaves a tick
        // rather than a tone.
        w[i] = f.Low(o.Square(Glide(2200.0f, 1500.0f, t, 0.03f)), 5000.0f) * Strike(t, 0.001f, 0.012f);
    }
    return w;
}

Wave SwordSwing(u32 n, Noise& noise) {
    Wave w = Silence(n);
    AddWhoosh(w, noise, 0.0f, 0.28f, 500.0f, 3200.0f, 1.0f);
    return w;
}

Wave HeavySlash(u32 n, Noise& noise) {
    Wave w = Silence(n);
    AddWhoosh(w, noise, 0.0f, 0.12f, 1200.0f, 4000.0f, 0.6f);
    Filter hp;
    for (size_t i = 0; i < w.size(); ++i) {
        // The blow lands at 0.08 s, while the swing of 0.12 s is still sounding.
        f32 t = TimeOf(i) - 0.08f;
        if (t < 0.0f) continue;
        // The ring's partials are not multiples of one pitch, which makes it metallic, and the
        // higher ones die sooner.
        f32 ring = 0.35f * std::sin(TAU * 2350.0f * t) * std::exp(-t / 0.12f) +
                   0.25f * std::sin(TAU * 3530.0f * t) * std::exp(-t / 0.09f) +
                   0.15f * std::sin(TAU * 5210.0f * t) * std::exp(-t / 0.06f);
        f32 burst = hp.High(noise.Signed(), 1500.0f) * std::exp(-t / 0.03f);
        f32 thump = std::sin(TAU * Glide(140.0f, 60.0f, t, 0.08f) * t) * std::exp(-t / 0.06f);
        w[i] += ring + burst + 0.8f * thump;
    }
    return w;
}

Wave MediumBlast(u32 n, Noise& noise) {
    Wave w = Silence(n);
    AddBlast(w, noise, 0.0f, 3000.0f, 250.0f, 0.18f, 1.0f);
    return w;
}

Wave Cancel(u32 n) {
    Wave w = Silence(n);
    Oscillator a, b;
    Filter f;
    for (size_t i = 0; i < w.size(); ++i) {
        f32 t = TimeOf(i);
        f32 first = t < 0.07f ? a.Square(880.0f, 0.3f) * Strike(t, 0.002f, 0.04f) : 0.0f;
        f32 second = t >= 0.06f ? b.Square(587.3f, 0.3f) * Strike(t - 0.06f, 0.002f, 0.045f) : 0.0f;
        // The notes overlap from 0.06 to 0.07 s. Filtering their sum also softens the step where
        // the first is cut off.
        w[i] = f.Low(first + second, 3000.0f);
    }
    return w;
}

Wave Encounter(u32 n, Noise& noise) {
    Wave w = Silence(n);
    Oscillator saw[4];
    // Near unison, a fifth and an octave, each slightly off, so the voices beat against each
    // other.
    const f32 detune[4] = {1.0f, 1.007f, 1.498f, 2.003f};
    Filter f, shimmer;
    for (size_t i = 0; i < w.size(); ++i) {
        f32 t = TimeOf(i);
        f32 rise = Clamp01(t / 0.55f);
        f32 base = Glide(110.0f, 440.0f, t, 0.55f);
        f32 s = 0.0f;
        for (u32 k = 0; k < 4; ++k)
            s += saw[k].Saw(base * detune[k]);
        f32 tremolo = 0.75f + 0.25f * std::sin(TAU * (8.0f + 20.0f * rise) * t);
        // The swell reaches 0.2 + 0.8 = 1 at 0.55 s, just where the decay starts from 1, so there
        // is no jump.
        f32 env = t < 0.55f ? (0.2f + 0.8f * rise * rise) : std::exp(-(t - 0.55f) / 0.18f);
        f32 body = f.Low(s, 300.0f + 4000.0f * rise, 1.5f) * env * tremolo;
        f32 air = shimmer.High(noise.Signed(), 3000.0f + 4000.0f * rise) * 0.5f * env;
        // The stab when the rush peaks.
        f32 stab = t >= 0.55f ? Bell(t - 0.55f, 880.0f, 0.2f) + 0.7f * Bell(t - 0.55f, 659.3f, 0.22f) : 0.0f;
        w[i] = 0.35f * body + air + stab;
    }
    return w;
}

Wave BeamShot(u32 n) {
    Wave w = Silence(n);
    Oscillator carrier, modulator;
    for (size_t i = 0; i < w.size(); ++i) {
        f32 t = TimeOf(i);
        f32 f = Glide(2600.0f, 240.0f, t, 0.4f);
        // The modulation depth drops from 3.5 toward 0.5, turning a harsh start into a nearly
        // plain tone.
        f32 index = 3.0f * std::exp(-t / 0.15f) + 0.5f;
        f32 m = std::sin(TAU * modulator.Step(f * 1.5f));
        // Step is called for its effect on phase; the next line reads it with the modulation
        // added.
        carrier.Step(f);
        w[i] = std::sin(TAU * carrier.phase + index * m) * Strike(t, 0.003f, 0.18f);
    }
    return w;
}

Wave CannonBlast(u32 n, Noise& noise) {
    Wave w = Silence(n);
    AddImpact(w, noise, 0.0f, 0.012f, 120.0f, 0.2f, 0.8f);
    AddBlast(w, noise, 0.01f, 1400.0f, 120.0f, 0.32f, 1.0f);
    // tanh rounds off the peaks, so after scaling to the common peak the rest of the sound is
    // louder. It must follow both layers to act on their sum.
    for (f32& s : w)
        s = std::tanh(s * 1.6f);
    return w;
}

Wave BluntHit(u32 n, Noise& noise) {
    Wave w = Silence(n);
    AddImpact(w, noise, 0.0f, 0.008f, 170.0f, 0.05f, 1.0f);
    return w;
}

Wave ClawStrike(u32 n, Noise& noise) {
    Wave w = Silence(n);
    Filter band;
    for (size_t i = 0; i < w.size(); ++i) {
        f32 t = TimeOf(i);
        // Three quick tearing grains.
        f32 env = 0.0f;
        for (f32 at : {0.0f, 0.05f, 0.1f})
            env += Strike(t - at, 0.003f, 0.025f);
        f32 torn = band.Band(noise.Signed(), 900.0f + 600.0f * std::sin(t * 90.0f), 1.5f);
        // Rounding to sixths roughens the noise: 0.30 becomes 2/6, and anything under 1/12 becomes
        // silence.
        f32 crushed = std::round(torn * 6.0f) / 6.0f;
        w[i] = crushed * env +
               0.6f * std::sin(TAU * Glide(110.0f, 55.0f, t, 0.15f) * t) * Strike(t, 0.002f, 0.07f);
    }
    return w;
}

Wave GreatExplosion(u32 n, Noise& noise) {
    Wave w = Silence(n);
    // Each later blast starts duller and quieter, so the first leads and the others roll on behind
    // it.
    AddBlast(w, noise, 0.0f, 2500.0f, 100.0f, 0.42f, 1.0f);
    AddBlast(w, noise, 0.14f, 1800.0f, 90.0f, 0.3f, 0.6f);
    AddBlast(w, noise, 0.33f, 1200.0f, 80.0f, 0.3f, 0.45f);
    for (f32& s : w)
        s = std::tanh(s * 1.3f);
    return w;
}

Wave FireBurst(u32 n, Noise& noise) {
    Wave w = Silence(n);
    Filter roar, hiss;
    for (size_t i = 0; i < w.size(); ++i) {
        f32 t = TimeOf(i);
        f32 env = Strike(t, 0.06f, 0.22f);
        // The 7 Hz sine pushes the phase of the 23 Hz one back and forth, so the flutter is not a
        // steady beat.
        f32 flutter = 0.7f + 0.3f * std::sin(TAU * 23.0f * t + 2.0f * std::sin(TAU * 7.0f * t));
        f32 r = roar.Low(noise.Signed(), Glide(600.0f, 1800.0f, t, 0.1f), 2.0f);
        f32 h = hiss.High(noise.Signed(), 4000.0f) * 0.25f;
        f32 crackle = noise.Unit() < 0.01f ? noise.Signed() * 1.5f : 0.0f;
        w[i] = env * (2.0f * r * flutter + h) + crackle * env;
    }
    return w;
}

Wave IceShatter(u32 n, Noise& noise) {
    Wave w = Silence(n);
    for (u32 k = 0; k < 22; ++k) {
        // Each value is drawn in its own statement, which fixes the order of the draws. Reordering
        // them changes the sound.
        f32 start = noise.Unit() * 0.18f;
        f32 frequency = 2800.0f + noise.Unit() * 5200.0f;
        f32 tau = 0.04f + noise.Unit() * 0.12f;
        f32 level = 0.3f + 0.7f * noise.Unit();
        for (size_t i = 0; i < w.size(); ++i) {
            f32 t = TimeOf(i) - start;
            if (t < 0.0f) continue;
            w[i] += level * std::sin(TAU * frequency * t) * Strike(t, 0.001f, tau) * 0.4f;
        }
    }
    Filter hp;
    for (size_t i = 0; i < w.size(); ++i) {
        f32 t = TimeOf(i);
        w[i] += hp.High(noise.Signed(), 5000.0f) * Strike(t, 0.002f, 0.08f);
    }
    return w;
}

Wave Heal(u32 n, Noise& noise) {
    Wave w = Silence(n);
    const f32 notes[5] = {1046.5f, 1318.5f, 1568.0f, 2093.0f, 2637.0f};
    for (size_t i = 0; i < w.size(); ++i) {
        f32 t = TimeOf(i);
        for (u32 k = 0; k < 5; ++k)
            w[i] += 0.6f * Bell(t - 0.08f * static_cast<f32>(k), notes[k], 0.25f);
    }
    // Sparkles: tiny high pings scattered along the rise.
    for (u32 k = 0; k < 30; ++k) {
        f32 start = noise.Unit() * 0.7f;
        f32 frequency = 4000.0f + noise.Unit() * 4000.0f;
        for (size_t i = 0; i < w.size(); ++i) {
            f32 t = TimeOf(i) - start;
            // By 0.1 s a ping has decayed to under 1%, so stopping there saves work without an
            // audible cut.
            if (t < 0.0f || t > 0.1f) continue;
            w[i] += 0.12f * std::sin(TAU * frequency * t) * Strike(t, 0.001f, 0.02f);
        }
    }
    return w;
}

Wave GunShot(u32 n, Noise& noise, f32 weight) {
    Wave w = Silence(n);
    // weight 1 gives a longer crack and a body of 120 Hz; weight 0 a shorter one at 200 Hz, and
    // the echo below drops out.
    AddImpact(w, noise, 0.0f, 0.01f + 0.01f * weight, 200.0f - 80.0f * weight, 0.04f + 0.08f * weight, 1.0f);
    // The report echoing off the arena walls.
    Filter echo;
    for (size_t i = 0; i < w.size(); ++i) {
        f32 t = TimeOf(i) - 0.06f;
        if (t < 0.0f) continue;
        w[i] += 0.4f * weight * echo.Low(noise.Signed(), 700.0f) * Strike(t, 0.01f, 0.1f);
    }
    for (f32& s : w)
        s = std::tanh(s * (1.5f + weight));
    return w;
}

Wave Lightning(u32 n, Noise& noise) {
    Wave w = Silence(n);
    Oscillator buzz;
    Filter band;
    f32 jitter = 0.0f;
    for (size_t i = 0; i < w.size(); ++i) {
        f32 t = TimeOf(i);
        // A new value every 200 samples, the first at i = 0. Buzz and crackle share it, so they
        // jump together.
        if (i % 200 == 0) jitter = noise.Signed();
        f32 b = buzz.Square(70.0f + 25.0f * jitter, 0.3f);
        f32 crackle = band.Band(noise.Signed(), 2500.0f + 1500.0f * jitter, 1.2f);
        // The draw stands before the time test, so it is made for each sample; the first 0.05 s
        // stay fully open.
        f32 gate = (noise.Unit() < 0.6f || t < 0.05f) ? 1.0f : 0.4f;
        w[i] = (0.35f * b + 1.6f * crackle) * gate * Strike(t, 0.002f, 0.2f);
    }
    return w;
}

Wave BladeHit(u32 n, Noise& noise) {
    Wave w = Silence(n);
    Filter hp;
    for (size_t i = 0; i < w.size(); ++i) {
        f32 t = TimeOf(i);
        // The high-pass opens downward from 6000 to 2000 Hz, so the cut starts thin and gains body
        // as it fades.
        f32 cut = hp.High(noise.Signed(), Glide(6000.0f, 2000.0f, t, 0.05f)) * Strike(t, 0.001f, 0.025f);
        f32 ping = 0.3f * std::sin(TAU * 3100.0f * t) * Strike(t, 0.001f, 0.05f) +
                   0.2f * std::sin(TAU * 4730.0f * t) * Strike(t, 0.001f, 0.035f);
        w[i] =
            cut + ping + 0.5f * std::sin(TAU * Glide(220.0f, 90.0f, t, 0.05f) * t) * Strike(t, 0.001f, 0.03f);
    }
    return w;
}

Wave ChargeUp(u32 n) {
    Wave w = Silence(n);
    Oscillator a, b, lfo;
    Filter f;
    for (size_t i = 0; i < w.size(); ++i) {
        f32 t = TimeOf(i);
        f32 x = static_cast<f32>(i) / static_cast<f32>(w.size()); // 0 to 1 over the sound
        f32 frequency = Glide(180.0f, 1400.0f, t, 0.95f);
        // The wobble quickens from 6 to 36 per second. Through an oscillator its phase stays
        // continuous as the rate changes.
        f32 wobble = 0.7f + 0.3f * std::sin(TAU * lfo.Step(6.0f + 30.0f * x * x));
        f32 s = a.Saw(frequency) + 0.6f * b.Sine(frequency * 2.005f);
        // The level rises from 0.15 to 1 at the very end, so it is SynthesiseEffect's fade-out
        // that closes the sound.
        w[i] = f.Low(s, 400.0f + 3000.0f * x, 2.5f) * wobble * (0.15f + 0.85f * x * x);
    }
    return w;
}

Wave MissileLaunch(u32 n, Noise& noise) {
    Wave w = Silence(n);
    Filter hiss, rumble;
    Oscillator whistle;
    for (size_t i = 0; i < w.size(); ++i) {
        f32 t = TimeOf(i);
        // Rises for 0.08 s, holds until 0.3 s, then decays.
        f32 env = Clamp01(t / 0.08f) * std::exp(-std::max(0.0f, t - 0.3f) / 0.25f);
        f32 h = hiss.Band(noise.Signed(), Glide(1500.0f, 5500.0f, t, 0.6f), 1.2f);
        f32 r = rumble.Low(noise.Signed(), 200.0f) * 3.0f;
        f32 wh = 0.15f * whistle.Sine(Glide(600.0f, 1800.0f, t, 0.7f));
        w[i] = env * (h + r + wh);
    }
    // Mixed in after the loop, because the loop assigns to w[i] and would wipe out anything added
    // earlier.
    AddImpact(w, noise, 0.0f, 0.01f, 150.0f, 0.06f, 0.5f);
    return w;
}

// A hum whose every partial and wobble repeats a whole number of times in
// the file, so it loops without a seam.
Wave EngineHum(u32 n, Noise& noise) {
    Wave w = Silence(n);
    size_t count = w.size();
    // Noise filtered in a circle: the filter runs over the buffer twice and
    // keeps the second pass, so its state at the end meets the start.
    Wave grit(count);
    for (f32& s : grit)
        s = noise.Signed();
    Filter f;
    Wave filtered(count);
    // The filter is not reset between the passes: the second starts from the state the first ended
    // with, and overwrites its output.
    for (u32 pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < count; ++i)
            filtered[i] = f.Low(grit[i], 300.0f, 1.0f);
    }
    f32 seconds = static_cast<f32>(count) * DT;
    for (size_t i = 0; i < count; ++i) {
        f32 t = TimeOf(i);
        f32 x = t / seconds;
        // x * seconds gives t again, so this pulses at 6 Hz. Six beats and 55, 110, 165 and 330
        // cycles close the loop because the table gives 1.00 s; at 0.70 s, 55 Hz would make 38.5
        // cycles and leave a seam.
        f32 pulse = 0.75f + 0.25f * std::sin(TAU * 6.0f * x * seconds);
        f32 hum = std::sin(TAU * 55.0f * t) + 0.6f * std::sin(TAU * 110.0f * t + 0.5f) +
                  0.35f * std::sin(TAU * 165.0f * t + 1.1f) + 0.2f * std::sin(TAU * 330.0f * t + 0.3f);
        w[i] = hum * pulse * 0.6f + 1.5f * filtered[i];
    }
    return w;
}

Wave ShortStrike(u32 n, Noise& noise) {
    Wave w = Silence(n);
    AddImpact(w, noise, 0.0f, 0.006f, 240.0f, 0.03f, 1.0f);
    Filter f;
    for (size_t i = 0; i < w.size(); ++i) {
        f32 t = TimeOf(i);
        // Added to the impact already in the buffer, as a short knock in the middle range.
        w[i] += 0.6f * f.Band(noise.Signed(), 1800.0f, 1.0f) * Strike(t, 0.001f, 0.02f);
    }
    return w;
}

Wave Whirlwind(u32 n, Noise& noise) {
    Wave w = Silence(n);
    // The gusts start 0.18 s apart and overlap by 0.12 s; the last ends at 0.68 s, inside the
    // table's 0.70.
    AddWhoosh(w, noise, 0.0f, 0.3f, 700.0f, 2600.0f, 0.9f);
    AddWhoosh(w, noise, 0.18f, 0.3f, 800.0f, 3200.0f, 0.9f);
    AddWhoosh(w, noise, 0.36f, 0.32f, 600.0f, 2400.0f, 0.8f);
    return w;
}

Wave Quake(u32 n, Noise& noise) {
    Wave w = Silence(n);
    AddImpact(w, noise, 0.0f, 0.02f, 90.0f, 0.15f, 1.0f);
    Filter low, second;
    for (size_t i = 0; i < w.size(); ++i) {
        f32 t = TimeOf(i);
        // The product of the two sines makes an uneven tremor that keeps the level between 0.2 and
        // 1.
        f32 shake = 0.6f + 0.4f * std::sin(TAU * 9.0f * t) * std::sin(TAU * 3.0f * t);
        // The factor 6 makes up for the little that two such low cutoffs let through.
        f32 r = second.Low(low.Low(noise.Signed(), 140.0f, 1.2f), 180.0f) * 6.0f;
        w[i] +=
            r * shake * Strike(t, 0.02f, 0.35f) + 0.6f * std::sin(TAU * 38.0f * t) * Strike(t, 0.01f, 0.3f);
    }
    for (f32& s : w)
        s = std::tanh(s * 1.4f);
    return w;
}

Wave EventChime(u32 n) {
    Wave w = Silence(n);
    for (size_t i = 0; i < w.size(); ++i) {
        f32 t = TimeOf(i);
        // The decays are longer than the gaps of 0.15 s, so the three bells blend into a chord.
        w[i] = Bell(t, 784.0f, 0.4f) + Bell(t - 0.15f, 1046.5f, 0.4f) + 1.1f * Bell(t - 0.3f, 1318.5f, 0.45f);
    }
    return w;
}

Wave PowerDown(u32 n) {
    Wave w = Silence(n);
    Oscillator o, lfo;
    Filter f;
    for (size_t i = 0; i < w.size(); ++i) {
        f32 t = TimeOf(i);
        f32 vibrato = 1.0f + 0.06f * std::sin(TAU * lfo.Step(12.0f));
        // The vibrato scales the falling pitch by up to 6% either way, so the wobble stays even to
        // the ear all the way down.
        f32 s = o.Square(Glide(900.0f, 110.0f, t, 0.55f) * vibrato, 0.4f);
        w[i] = f.Low(s, Glide(4000.0f, 400.0f, t, 0.55f), 1.2f) * Strike(t, 0.005f, 0.3f);
    }
    return w;
}

Wave Render(u32 number) {
    // The seed depends only on the number, so an effect's noise does not depend on which others
    // were rendered before it.
    Noise noise(0xC0FFEEu + number * 7919u);
    switch (number) {
    case 0:
        return Confirm(number);
    case 1:
        return Cursor(number);
    case 2:
        return SwordSwing(number, noise);
    case 3:
        return HeavySlash(number, noise);
    case 4:
        return MediumBlast(number, noise);
    case 5:
        return Cancel(number);
    case 6:
        return Encounter(number, noise);
    case 7:
        return BeamShot(number);
    case 8:
        return CannonBlast(number, noise);
    case 9:
        return BluntHit(number, noise);
    case 10:
        return ClawStrike(number, noise);
    case 11:
        return GreatExplosion(number, noise);
    case 12:
        return FireBurst(number, noise);
    case 13:
        return IceShatter(number, noise);
    case 14:
        return Heal(number, noise);
    case 15:
        return GunShot(number, noise, 1.0f);
    case 16:
        return GunShot(number, noise, 0.0f);
    case 17:
        return Lightning(number, noise);
    case 18:
        return BladeHit(number, noise);
    case 19:
        return ChargeUp(number);
    case 20:
        return MissileLaunch(number, noise);
    case 21:
        return EngineHum(number, noise);
    case 22:
        return ShortStrike(number, noise);
    case 23:
        return Whirlwind(number, noise);
    case 24:
        return Quake(number, noise);
    case 25:
        return EventChime(number);
    case 26:
        return PowerDown(number);
    // An empty wave marks an unknown number; SynthesiseEffect passes it on, and WriteSoundEffects
    // counts it as a failure.
    default:
        return {};
    }
}

} // namespace

u32 EffectSampleCount(u32 number) {
    if (number >= SOUND_EFFECT_COUNT) return 0;
    // Rounded, not truncated, so a product just under a whole number does not lose a sample.
    return static_cast<u32>(std::lround(SOUND_EFFECTS[number].seconds * static_cast<f32>(SOUND_RATE)));
}

std::vector<i16> SynthesiseEffect(u32 number) {
    Wave w = Render(number);
    if (w.empty()) return {};
    // Must stay the number of the engine hum in the table and in Render. Fades would put a dip at
    // each turn of the loop.
    bool looping = number == 21;
    if (!looping) {
        // Short fades so no effect starts or stops with a click.
        size_t in = std::min<size_t>(w.size(), SOUND_RATE / 1000);
        // The fade-out lasts 10 ms, the fade-in 1 ms to keep attacks sharp. min covers a sound
        // shorter than its fade.
        size_t out = std::min<size_t>(w.size(), SOUND_RATE / 100);
        for (size_t i = 0; i < in; ++i)
            w[i] *= static_cast<f32>(i) / static_cast<f32>(in);
        for (size_t i = 0; i < out; ++i)
            w[w.size() - 1 - i] *= static_cast<f32>(i) / static_cast<f32>(out);
    }
    // No DC: a sound resting off zero thumps when it starts and stops.
    f32 mean = 0.0f;
    for (f32 s : w)
        mean += s;
    mean /= static_cast<f32>(w.size());
    f32 peak = 0.0f;
    for (f32& s : w) {
        // One value that is infinite or not a number would spoil the scaling, so the whole effect
        // is given up as empty.
        if (!std::isfinite(s)) return {};
        // Only the loop is centred: the others already end on zero through their fades, and a
        // shift would lift those ends off it.
        if (looping) s -= mean;
        peak = std::max(peak, std::fabs(s));
    }
    std::vector<i16> out(w.size(), 0);
    // A silent wave stays silent instead of being divided by a peak of zero.
    if (peak <= 0.0f) return out;
    // The loudest sample lands on SOUND_PEAK: with a peak of 2.5, a sample of -2.5 becomes
    // -SOUND_PEAK and 1.25 half of it.
    f32 gain = static_cast<f32>(SOUND_PEAK) / peak;
    for (size_t i = 0; i < w.size(); ++i) {
        f32 v = std::round(w[i] * gain);
        out[i] = static_cast<i16>(std::clamp(v, static_cast<f32>(-SOUND_PEAK), static_cast<f32>(SOUND_PEAK)));
    }
    return out;
}

std::vector<u8> PcmBytes(const std::vector<i16>& samples) {
    std::vector<u8> pcm;
    pcm.reserve(samples.size() * 2);
    for (i16 s : samples) {
        // Low byte first. Going through u16 keeps the bit pattern of negative samples: -2 is
        // 0xFFFE and gives FE, FF.
        pcm.push_back(static_cast<u8>(static_cast<u16>(s) & 0xFF));
        pcm.push_back(static_cast<u8>(static_cast<u16>(s) >> 8));
    }
    return pcm;
}

bool WriteSoundEffects(const std::string& gameDir) {
    bool ok = true;
    for (u32 n = 0; n < SOUND_EFFECT_COUNT; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "sound/sd_%03u.kvs", n);
        std::vector<i16> samples = SynthesiseEffect(n);
        // ok stands last so that an earlier failure does not stop later effects from being
        // written. An empty effect writes no file and makes the result false.
        ok = !samples.empty() && datakit::WriteKvsFile(gameDir + name, PcmBytes(samples), SOUND_RATE, 16) &&
             ok;
    }
    return ok;
}

} // namespace mkdemo
