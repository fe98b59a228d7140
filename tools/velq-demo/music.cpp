// Score reading, instrument synthesis and ProTracker module writing (see music.h).
#include "music.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "canvas.h"
#include "writers.h"

// ---- instruments ----------------------------------------------------------------
//
// A sample played at note C-2 runs at the Amiga's PAL rate for period 428:
// 7093789.2 / (2 * 428) = 8287 frames per second. A waveform that repeats every
// 32 frames therefore sounds at 259 Hz there (close to middle C), one repeating
// every 64 frames an octave lower. All melodic instruments use one of these two
// cycles, so they share one tuning.

static const float kPi = 3.14159265358979f;
static const float kC2Rate = 8287.0f;

enum { SAMPLE_BASS = 1, SAMPLE_LEAD, SAMPLE_PAD_MINOR, SAMPLE_PAD_MAJOR, SAMPLE_KICK, SAMPLE_SNARE, SAMPLE_HAT };

struct Instrument {
    const char *name;
    std::vector<float> data;  // -1..1
    int volume;               // 0..64
    int loop_start;           // frames, even
    int loop_length;          // frames, even; 0 = plays once
};

static float Sine(float cycles) { return std::sin(2 * kPi * cycles); }

static Instrument MakeBass()
{
    // Round, plucked bass: a sine with a second and third harmonic whose
    // brightness dies away faster than the note itself.
    Instrument bass{"velq bass", std::vector<float>(16384), 48, 0, 0};
    for (size_t i = 0; i < bass.data.size(); i++) {
        float t = (float)i / kC2Rate;
        float p = (float)i / 64.0f;
        float bright = 0.25f + 0.75f * std::exp(-t / 0.18f);
        float attack = t < 0.006f ? t / 0.006f : 1;
        float wave = Sine(p) + 0.45f * bright * Sine(2 * p) + 0.2f * bright * Sine(3 * p);
        bass.data[i] = 0.62f * attack * std::exp(-t / 0.9f) * wave;
    }
    return bass;
}

static Instrument MakeLead()
{
    // Soft mallet-like lead: mostly fundamental, a touch of octave and twelfth,
    // a slow vibrato that starts late, and a long gentle decay.
    Instrument lead{"velq soft lead", std::vector<float>(24000), 38, 0, 0};
    float phase = 0;
    for (size_t i = 0; i < lead.data.size(); i++) {
        float t = (float)i / kC2Rate;
        float depth = t < 0.25f ? 0 : std::min(1.0f, (t - 0.25f) / 0.5f) * 0.004f;
        phase += (1.0f + depth * Sine(5.0f * t)) / 32.0f;
        float attack = t < 0.012f ? t / 0.012f : 1;
        float decay = 0.45f + 0.55f * std::exp(-t / 0.25f);
        float wave = Sine(phase) + 0.28f * Sine(2 * phase) * std::exp(-t / 0.5f) + 0.1f * Sine(3 * phase);
        lead.data[i] = 0.6f * attack * decay * std::exp(-t / 1.6f) * wave;
    }
    return lead;
}

static Instrument MakePad(bool minor)
{
    // A sustained chord. Every partial makes a whole number of cycles in the
    // 2560-frame loop, so the loop joins without a seam: the root makes 80
    // (a 32-frame cycle), the third 96 (6:5, minor) or 100 (5:4, major), the
    // fifth 120 (3:2). Partners one cycle higher beat slowly against them, a
    // chorus that also repeats exactly once per loop. A swelling attack of 4096
    // frames plays once before the loop.
    const int attack = 4096, loop = 2560;
    Instrument pad{minor ? "velq pad minor" : "velq pad major", std::vector<float>(attack + loop), 22, attack, loop};
    const float partials[][2] = {
        {80, 1.0f},  {81, 0.5f},  {minor ? 96.0f : 100.0f, 0.7f}, {minor ? 97.0f : 101.0f, 0.35f}, {120, 0.6f},
        {121, 0.3f}, {160, 0.25f}};
    float peak = 0;
    for (size_t i = 0; i < pad.data.size(); i++) {
        float sum = 0;
        for (const auto &partial : partials) sum += partial[1] * Sine(partial[0] * (float)i / (float)loop);
        pad.data[i] = sum;
        peak = std::max(peak, std::fabs(sum));
    }
    for (int i = 0; i < (int)pad.data.size(); i++) {
        float swell = i < attack ? std::pow(std::sin(0.5f * kPi * (float)i / attack), 2.0f) : 1;
        pad.data[i] *= 0.7f * swell / peak;
    }
    return pad;
}

static Instrument MakeKick()
{
    Instrument kick{"velq kick", std::vector<float>(2600), 50, 0, 0};
    float phase = 0;
    for (size_t i = 0; i < kick.data.size(); i++) {
        float t = (float)i / kC2Rate;
        phase += (45.0f + 85.0f * std::exp(-t / 0.03f)) / kC2Rate;  // pitch drops 130 -> 45 Hz
        kick.data[i] = 0.85f * std::exp(-t / 0.11f) * std::sin(2 * kPi * phase);
    }
    return kick;
}

static Instrument MakeSnare()
{
    // Low-passed noise for the rattle over a short 185 Hz body.
    Instrument snare{"velq snare", std::vector<float>(2000), 30, 0, 0};
    Random random{0xC0FFEE01u};
    float smooth = 0;
    for (size_t i = 0; i < snare.data.size(); i++) {
        float t = (float)i / kC2Rate;
        float noise = RandomUnit(random) * 2 - 1;
        smooth += 0.6f * (noise - smooth);
        float body = std::sin(2 * kPi * 185.0f * t) * std::exp(-t / 0.04f);
        snare.data[i] = 0.6f * smooth * std::exp(-t / 0.07f) + 0.35f * body;
    }
    return snare;
}

static Instrument MakeHat()
{
    // Played at C-3 (twice the C-2 rate) for its high noise; high-passed by
    // taking the difference of successive noise values.
    Instrument hat{"velq hi-hat", std::vector<float>(1800), 18, 0, 0};
    Random random{0x0DDBA11u};
    float last = 0;
    for (size_t i = 0; i < hat.data.size(); i++) {
        float t = (float)i / (2 * kC2Rate);
        float noise = RandomUnit(random) * 2 - 1;
        hat.data[i] = 0.45f * (noise - last) * std::exp(-t / 0.022f);
        last = noise;
    }
    return hat;
}

// ---- score --------------------------------------------------------------------

enum { ROWS = 64, CHANNELS = 4, STEPS_PER_BAR = 16, MAX_ORDERS = 128, MAX_PATTERNS = 64 };
enum { CH_BASS = 0, CH_DRUMS = 1, CH_LEAD = 2, CH_PAD = 3 };

struct Cell {
    int note;  // 0..35 for C-1..B-3, -1 = none
    int sample;
    int effect;
    int param;
};

struct PatternSource {
    std::string name;
    int line;
    int roots[4] = {-1, -1, -1, -1};  // semitone 0..11 of each bar's chord
    bool minor[4] = {};
    std::string bass, drums;      // 64 steps each
    std::vector<int> lead_notes;  // per note: 0..35, -1 = rest
    std::vector<int> lead_rows;
};

struct Score {
    std::string title = "velq";
    int speed = 6, tempo = 125;
    std::vector<PatternSource> patterns;
    std::vector<std::string> order;
    std::string loop;
    int order_line = 0, loop_line = 0;
};

static int Fail(std::string &error, int line, const std::string &reason)
{
    error = std::to_string(line) + ": " + reason;
    return 0;
}

static int SemitoneOf(char letter)
{
    static const int semitones[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    return letter >= 'A' && letter <= 'G' ? semitones[letter - 'A'] : -1;
}

// "C-2", "F#3" -> 0..35, -1 when malformed.
static int ParseNote(const std::string &text)
{
    if (text.size() != 3 || SemitoneOf(text[0]) < 0 || (text[1] != '-' && text[1] != '#')) return -1;
    if (text[2] < '1' || text[2] > '3') return -1;
    int note = (text[2] - '1') * 12 + SemitoneOf(text[0]) + (text[1] == '#' ? 1 : 0);
    return note <= 35 ? note : -1;  // B#3 would leave the table
}

// Step strings lose their spaces and bar marks and must cover one bar or all four.
static int ParseSteps(const std::string &rest, const char *allowed, std::string &out)
{
    std::string steps;
    for (char c : rest) {
        if (c == ' ' || c == '\t' || c == '|') continue;
        if (!strchr(allowed, c)) return 0;
        steps += c;
    }
    if (steps.size() == STEPS_PER_BAR) steps = steps + steps + steps + steps;
    if (steps.size() != ROWS) return 0;
    out = steps;
    return 1;
}

static int ParseScore(const std::string &text, Score &score, std::string &error)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    PatternSource *current = nullptr;
    while (std::getline(lines, line)) {
        number++;
        size_t hash = line.find('#');
        // '#' also marks sharps ("F#2"), so only a '#' at a word start is a comment.
        while (hash != std::string::npos && hash > 0 && line[hash - 1] != ' ' && line[hash - 1] != '\t')
            hash = line.find('#', hash + 1);
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string keyword;
        if (!(words >> keyword)) continue;
        std::string rest;
        std::getline(words, rest);
        std::istringstream args(rest);
        if (keyword == "title") {
            size_t start = rest.find_first_not_of(" \t");
            score.title = start == std::string::npos ? "" : rest.substr(start, 20);
        } else if (keyword == "speed" || keyword == "tempo") {
            int value;
            if (!(args >> value)) return Fail(error, number, keyword + " needs a number");
            bool speed = keyword == "speed";
            if (speed ? (value < 1 || value > 31) : (value < 32 || value > 255))
                return Fail(error, number, keyword + (speed ? " must be 1..31" : " must be 32..255"));
            (speed ? score.speed : score.tempo) = value;
        } else if (keyword == "pattern") {
            std::string name;
            if (!(args >> name)) return Fail(error, number, "pattern needs a name");
            for (const PatternSource &p : score.patterns)
                if (p.name == name) return Fail(error, number, "pattern '" + name + "' defined twice");
            if ((int)score.patterns.size() >= MAX_PATTERNS - 1) return Fail(error, number, "too many patterns");
            score.patterns.push_back(PatternSource{});
            current = &score.patterns.back();
            current->name = name;
            current->line = number;
            current->bass = current->drums = std::string(ROWS, '.');
        } else if (keyword == "chords" || keyword == "bass" || keyword == "drums" || keyword == "lead") {
            if (!current) return Fail(error, number, keyword + " outside a pattern");
            if (keyword == "chords") {
                std::string chord;
                int bar = 0;
                while (args >> chord) {
                    if (bar == 4) return Fail(error, number, "chords: one chord per bar, four bars");
                    int root = SemitoneOf(chord[0]);
                    size_t at = 1;
                    if (root >= 0 && at < chord.size() && chord[at] == '#') root = (root + 1) % 12, at++;
                    bool minor = at < chord.size() && chord[at] == 'm';
                    if (root < 0 || at + (minor ? 1 : 0) != chord.size())
                        return Fail(error, number, "bad chord '" + chord + "'");
                    current->roots[bar] = root;
                    current->minor[bar] = minor;
                    bar++;
                }
                if (bar != 4) return Fail(error, number, "chords: one chord per bar, four bars");
            } else if (keyword == "bass") {
                if (!ParseSteps(rest, "13578.-", current->bass))
                    return Fail(error, number, "bass: 16 or 64 steps of 1 3 5 7 8 . -");
            } else if (keyword == "drums") {
                if (!ParseSteps(rest, "ksh.", current->drums))
                    return Fail(error, number, "drums: 16 or 64 steps of k s h .");
            } else {
                std::string token;
                int rows = 0;
                while (args >> token) {
                    if (token == "|") continue;  // bar mark
                    size_t colon = token.find(':');
                    int length = colon == std::string::npos ? 0 : atoi(token.c_str() + colon + 1);
                    std::string name = token.substr(0, colon);
                    int note = name == "r" ? -1 : ParseNote(name);
                    if (length < 1 || (note < 0 && name != "r"))
                        return Fail(error, number, "lead: bad note '" + token + "' (NOTE:ROWS, C-1..B-3 or r)");
                    current->lead_notes.push_back(note);
                    current->lead_rows.push_back(length);
                    rows += length;
                }
                if (rows != ROWS)
                    return Fail(error, number, "lead: the lengths add up to " + std::to_string(rows) + ", not 64");
            }
        } else if (keyword == "order") {
            std::string name;
            while (args >> name) score.order.push_back(name);
            score.order_line = number;
        } else if (keyword == "loop") {
            if (!(args >> score.loop)) return Fail(error, number, "loop needs a pattern name");
            score.loop_line = number;
        } else {
            return Fail(error, number, "unknown statement '" + keyword + "'");
        }
    }
    if (score.patterns.empty()) return Fail(error, number, "no pattern");
    for (const PatternSource &p : score.patterns)
        if (p.roots[0] < 0) return Fail(error, p.line, "pattern '" + p.name + "' has no chords");
    if (score.order.empty()) return Fail(error, number, "no order");
    if (score.order.size() > MAX_ORDERS) return Fail(error, score.order_line, "more than 128 orders");
    return 1;
}

static int FindPattern(const Score &score, const std::string &name)
{
    for (size_t i = 0; i < score.patterns.size(); i++)
        if (score.patterns[i].name == name) return (int)i;
    return -1;
}

static void PutNote(Cell &cell, int note, int sample)
{
    if (note < 0 || note > 35) return;  // out of the three octaves: left silent
    cell.note = note;
    cell.sample = sample;
}

static void SetEffect(Cell &cell, int effect, int param)
{
    cell.effect = effect;
    cell.param = param;
}

// Puts an effect into the first row of the channel whose effect column is free.
static void PlaceEffect(Cell cells[ROWS][CHANNELS], int channel, int effect, int param)
{
    for (int row = 0; row < ROWS; row++)
        if (cells[row][channel].effect == 0 && cells[row][channel].param == 0) {
            SetEffect(cells[row][channel], effect, param);
            return;
        }
}

static void RenderPattern(const Score &score, const PatternSource &source, Cell cells[ROWS][CHANNELS])
{
    for (int row = 0; row < ROWS; row++)
        for (int ch = 0; ch < CHANNELS; ch++) cells[row][ch] = Cell{-1, 0, 0, 0};
    for (int bar = 0; bar < 4; bar++) {
        int root = source.roots[bar];
        bool minor = source.minor[bar];
        // Pad chords sound between G-1 and F#2 whatever the root.
        PutNote(cells[bar * 16][CH_PAD], root >= 7 ? root : root + 12, minor ? SAMPLE_PAD_MINOR : SAMPLE_PAD_MAJOR);
        for (int step = 0; step < 16; step++) {
            int row = bar * 16 + step;
            char b = source.bass[row];
            if (b == '-') {
                SetEffect(cells[row][CH_BASS], 0xC, 0);  // volume 0: the note stops
            } else if (b != '.') {
                int offset = b == '1' ? 0 : b == '3' ? (minor ? 3 : 4) : b == '5' ? 7 : b == '7' ? 10 : 12;
                PutNote(cells[row][CH_BASS], root + offset, SAMPLE_BASS);
            }
            char d = source.drums[row];
            if (d == 'k') PutNote(cells[row][CH_DRUMS], 12, SAMPLE_KICK);
            if (d == 's') PutNote(cells[row][CH_DRUMS], 12, SAMPLE_SNARE);
            if (d == 'h') PutNote(cells[row][CH_DRUMS], 24, SAMPLE_HAT);
        }
    }
    int row = 0;
    for (size_t i = 0; i < source.lead_notes.size(); i++) {
        if (source.lead_notes[i] >= 0) {
            PutNote(cells[row][CH_LEAD], source.lead_notes[i], SAMPLE_LEAD);
        } else {
            // A rest lets the last note fade over a few rows instead of cutting it.
            for (int k = 0; k < 3 && k < source.lead_rows[i]; k++) SetEffect(cells[row + k][CH_LEAD], 0xA, 0x04);
        }
        row += source.lead_rows[i];
    }
    // Panning first, on row 0 where it can: the Amiga's hard left-right-right-left
    // would put bass and pad on one ear and drums and lead on the other. Then
    // speed and tempo (Fxx below 32 sets the speed, from 32 up the tempo) on the
    // drum channel, whose own panning follows a row or two later.
    PlaceEffect(cells, CH_BASS, 0x8, 0x80);
    PlaceEffect(cells, CH_LEAD, 0x8, 0xA0);
    PlaceEffect(cells, CH_PAD, 0x8, 0x60);
    PlaceEffect(cells, CH_DRUMS, 0xF, score.tempo);
    PlaceEffect(cells, CH_DRUMS, 0xF, score.speed);
    PlaceEffect(cells, CH_DRUMS, 0x8, 0x70);
}

// ProTracker periods of C-1..B-3 at finetune 0.
static const int kPeriods[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                                 428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                                 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

static void PutText(std::vector<uint8_t> &out, const std::string &text, size_t size)
{
    for (size_t i = 0; i < size; i++) out.push_back(i < text.size() ? (uint8_t)text[i] : 0);
}

static void WriteCell(std::vector<uint8_t> &out, const Cell &cell)
{
    int period = cell.note >= 0 ? kPeriods[cell.note] : 0;
    out.push_back((uint8_t)((cell.sample & 0xF0) | ((period >> 8) & 0x0F)));
    out.push_back((uint8_t)(period & 0xFF));
    out.push_back((uint8_t)(((cell.sample & 0x0F) << 4) | (cell.effect & 0x0F)));
    out.push_back((uint8_t)cell.param);
}

int ComposeModule(const std::string &text, std::vector<uint8_t> &out, std::string &error)
{
    Score score;
    if (!ParseScore(text, score, error)) return 0;
    std::vector<int> order;
    for (const std::string &name : score.order) {
        int index = FindPattern(score, name);
        if (index < 0) return Fail(error, score.order_line, "order names unknown pattern '" + name + "'");
        order.push_back(index);
    }
    int loop_to = 0;
    if (!score.loop.empty()) {
        int index = FindPattern(score, score.loop);
        loop_to = -1;
        for (size_t i = 0; i < order.size() && loop_to < 0; i++)
            if (order[i] == index) loop_to = (int)i;
        if (loop_to < 0) return Fail(error, score.loop_line, "loop names a pattern that is not in the order");
    }

    // Patterns in definition order; the last order entry gets a copy of its own
    // carrying the jump back, so the same pattern elsewhere in the order plays through.
    std::vector<std::vector<Cell>> patterns;
    for (const PatternSource &source : score.patterns) {
        Cell cells[ROWS][CHANNELS];
        RenderPattern(score, source, cells);
        patterns.emplace_back(&cells[0][0], &cells[0][0] + ROWS * CHANNELS);
    }
    patterns.push_back(patterns[order.back()]);
    order.back() = (int)patterns.size() - 1;
    std::vector<Cell> &last = patterns.back();
    bool jumped = false;
    for (int ch = 0; ch < CHANNELS && !jumped; ch++) {
        Cell &cell = last[(ROWS - 1) * CHANNELS + ch];
        if (cell.effect == 0 && cell.param == 0) SetEffect(cell, 0xB, loop_to), jumped = true;
    }
    if (!jumped) return Fail(error, score.loop_line, "no free effect on the last row for the jump back");

    std::vector<Instrument> instruments = {MakeBass(), MakeLead(),  MakePad(true), MakePad(false),
                                           MakeKick(), MakeSnare(), MakeHat()};
    std::vector<std::vector<int8_t>> data;
    for (const Instrument &instrument : instruments) {
        std::vector<int8_t> bytes;
        for (float s : instrument.data) {
            float clipped = s < -1 ? -1 : (s > 1 ? 1 : s);
            bytes.push_back((int8_t)std::lround(clipped * 127.0f));
        }
        if (bytes.size() & 1) bytes.push_back(0);                  // lengths are counted in words
        if (instrument.loop_length == 0) bytes[0] = bytes[1] = 0;  // a one-shot's first word must be silent
        data.push_back(bytes);
    }

    out.clear();
    PutText(out, score.title, 20);
    for (int slot = 0; slot < 31; slot++) {
        if (slot < (int)instruments.size()) {
            const Instrument &instrument = instruments[slot];
            PutText(out, instrument.name, 22);
            PutBE16(out, (uint32_t)data[slot].size() / 2);
            out.push_back(0);  // finetune
            out.push_back((uint8_t)instrument.volume);
            PutBE16(out, (uint32_t)instrument.loop_start / 2);
            PutBE16(out, instrument.loop_length ? (uint32_t)instrument.loop_length / 2 : 1);  // 1 word: no loop
        } else {
            PutText(out, "", 22);
            PutBE16(out, 0);
            out.push_back(0);
            out.push_back(0);
            PutBE16(out, 0);
            PutBE16(out, 1);
        }
    }
    out.push_back((uint8_t)order.size());
    out.push_back((uint8_t)loop_to);  // restart position, the same place the jump goes to
    for (int i = 0; i < MAX_ORDERS; i++) out.push_back(i < (int)order.size() ? (uint8_t)order[i] : 0);
    PutTag(out, "M.K.");
    for (const std::vector<Cell> &pattern : patterns)
        for (const Cell &cell : pattern) WriteCell(out, cell);
    for (const std::vector<int8_t> &bytes : data)
        for (int8_t b : bytes) out.push_back((uint8_t)b);
    return 1;
}
