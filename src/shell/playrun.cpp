// Play runs: the script parser and the player the message pump asks for input.
#include "shell/playrun.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/memory.h"
#include "files/names.h"
#include "image/png.h"
#include "shell/globals.h"

PlayState play_state;

void ResetPlayState() { play_state = PlayState(); }

// A copy of the steps given to StartPlayRun; NextPlayMessage hands them out in order through
// next_step.
static PlayScript script;
static int next_step = 0;
// Until play_ticks reaches this count, NextPlayMessage only idles; a wait step sets it.
static unsigned wait_until = 0;
// Once a WM_CLOSE has been handed out, every later call only idles, so the close is sent once.
static int close_sent = 0;
static int frame_presented = 0;  // the script waits for the first presented frame
// The last presented page, owned here: RecordPresentedFrame copies into it and StopPlayRun frees
// it; shot steps save it.
static uint32_t *shot_frame = nullptr;
static int shot_width = 0, shot_height = 0;
// The working directory when the script was loaded; WriteShot joins relative shot paths to it.
static char start_directory[1024];

// ---- parsing ------------------------------------------------------------------

struct KeyName {
    const char *name;
    int code;
};

// Matched ignoring case and tried before the single-letter and numeric forms.
static const KeyName key_names[] = {
    {"enter", VK_RETURN},  {"escape", VK_ESCAPE}, {"up", VK_UP},   {"down", VK_DOWN},
    {"left", VK_LEFT},     {"right", VK_RIGHT},   {"f1", VK_F1},   {"pageup", VK_PRIOR},
    {"pagedown", VK_NEXT}, {"home", VK_HOME},     {"end", VK_END}, {"f12", VK_F12},
};

// A whole decimal number in [low, high]; 0 when the text is anything else.
static int ReadNumber(const char *text, int low, int high, int *value)
{
    // At most 9 digits keeps v below 1,000,000,000, so the sum cannot overflow an int; an empty
    // text is rejected too.
    if (!*text || strlen(text) > 9) return 0;
    int v = 0;
    for (const char *p = text; *p; p++) {
        if (*p < '0' || *p > '9') return 0;
        v = v * 10 + (*p - '0');
    }
    if (v < low || v > high) return 0;
    *value = v;
    return 1;
}

static int ReadKeyName(const char *name, int *code)
{
    for (const KeyName &key : key_names)
        if (NamesEqualIgnoringCase(name, key.name)) {
            *code = key.code;
            return 1;
        }
    // A single letter, once folded: "q" gives 'Q' = 81.
    char letter = FoldAsciiCase(name[0]);
    if (letter >= 'a' && letter <= 'z' && name[1] == '\0') {
        *code = letter - 'a' + 'A';  // letters are their capital's code
        return 1;
    }
    // Any other name must be a raw code 1..255, e.g. "65" gives 65; 0 is rejected.
    return ReadNumber(name, 1, 255, code);
}

enum { MAX_WORDS = 4 };

// Splits a step into words at blanks; returns the count (MAX_WORDS + 1 = too many).
static int SplitWords(char *step, char *words[MAX_WORDS])
{
    // Splits in place: blanks after words become NULs and the words point into step.
    int count = 0;
    char *p = step;
    for (;;) {
        while (*p == ' ' || *p == '\t' || *p == '\r') p++;
        if (!*p) return count;
        // A fifth word stops the split at once with MAX_WORDS + 1; words holds only four.
        if (count == MAX_WORDS) return MAX_WORDS + 1;
        words[count++] = p;
        while (*p && *p != ' ' && *p != '\t' && *p != '\r') p++;
        if (*p) *p++ = '\0';
    }
}

// Always returns 0, so callers return its result as their failure; the detail is cut at 255 bytes.
static int StepError(char *error, int size, int number, const char *format, const char *word)
{
    char detail[256];
    snprintf(detail, sizeof detail, format, word);
    snprintf(error, (size_t)size, "play script, step %d: %s", number, detail);
    return 0;
}

// Parses one step (already split into words).
static int ParseStep(char **words, int count, PlayStep *step, int number, char *error, int size)
{
    const char *verb = words[0];
    struct Verb {
        const char *name;
        int kind, arguments;
    };
    // Verbs are compared case-sensitively with strcmp, unlike key names.
    static const Verb verbs[] = {
        {"key", PLAY_KEY, 1},     {"move", PLAY_MOVE, 2}, {"click", PLAY_CLICK, 2}, {"wait", PLAY_WAIT, 1},
        {"sleep", PLAY_SLEEP, 1}, {"shot", PLAY_SHOT, 1}, {"quit", PLAY_QUIT, 0},   {"wheel", PLAY_WHEEL, 1},
    };
    const Verb *found = nullptr;
    for (const Verb &v : verbs)
        if (!strcmp(verb, v.name)) found = &v;
    if (!found) return StepError(error, size, number, "unknown step '%s'", verb);
    // The argument count must match exactly, e.g. "move 10" fails with "expected 'move X Y'".
    if (count - 1 != found->arguments) {
        // Indexed by found->kind, so these entries must stay in the order of the PLAY_* values.
        const char *usage[] = {"key NAME", "move X Y",      "click X Y", "wait TICKS",
                               "sleep MS", "shot FILE.png", "quit",      "wheel up|down"};
        return StepError(error, size, number, "expected '%s'", usage[found->kind]);
    }
    // Zeroing leaves text empty for the join in ParsePlayScript and path empty for non-shot steps.
    memset(step, 0, sizeof *step);
    step->kind = found->kind;
    switch (found->kind) {
    case PLAY_KEY:
        if (!ReadKeyName(words[1], &step->a)) return StepError(error, size, number, "unknown key '%s'", words[1]);
        break;
    case PLAY_MOVE:
    case PLAY_CLICK:
        // The range is the fixed 640 x 480 frame, whatever screen_width holds.
        if (!ReadNumber(words[1], 0, 639, &step->a))
            return StepError(error, size, number, "X must be a pixel column 0..639, not '%s'", words[1]);
        if (!ReadNumber(words[2], 0, 479, &step->b))
            return StepError(error, size, number, "Y must be a pixel row 0..479, not '%s'", words[2]);
        break;
    case PLAY_WAIT:
        if (!ReadNumber(words[1], 0, 1000000, &step->a))
            return StepError(error, size, number, "wait takes ticks 0..1000000, not '%s'", words[1]);
        break;
    case PLAY_SLEEP:
        if (!ReadNumber(words[1], 0, 60000, &step->a))
            return StepError(error, size, number, "sleep takes milliseconds 0..60000, not '%s'", words[1]);
        break;
    case PLAY_WHEEL:
        if (!strcmp(words[1], "up"))
            step->a = WHEEL_DELTA;
        else if (!strcmp(words[1], "down"))
            step->a = -WHEEL_DELTA;
        else
            return StepError(error, size, number, "wheel turns up or down, not '%s'", words[1]);
        break;
    case PLAY_SHOT:
        // >= leaves room for the NUL that strcpy writes.
        if (strlen(words[1]) >= sizeof step->path)
            return StepError(error, size, number, "the file name '%.40s...' is too long", words[1]);
        strcpy(step->path, words[1]);
        break;
    default: break;
    }
    return 1;
}

int ParsePlayScript(const char *text, PlayScript *out, char *error, int error_size)
{
    // On failure the steps parsed before stay in out with their count; the caller gets 0 and the
    // message.
    out->count = 0;
    int number = 0;
    const char *p = text;
    while (*p) {
        const char *end = p;
        while (*end && *end != ';' && *end != '\n') end++;
        char step[1024];
        size_t length = (size_t)(end - p);
        number++;
        // A step of 1024 bytes or more cannot fit with its NUL.
        if (length >= sizeof step) return StepError(error, error_size, number, "%s", "the step is too long");
        memcpy(step, p, length);
        step[length] = '\0';
        // Skips the separator; at the end of the text p stays on the NUL and the loop ends.
        p = *end ? end + 1 : end;
        char *words[MAX_WORDS];
        int count = SplitWords(step, words);
        // Skipped steps still take a number, so "key a;;quit" reports quit as step 3.
        if (count == 0 || words[0][0] == '#') continue;  // blank or comment
        if (count > MAX_WORDS) return StepError(error, error_size, number, "%s", "too many words");
        if (out->count == MAX_PLAY_STEPS) return StepError(error, error_size, number, "more than %s steps", "1024");
        PlayStep *parsed = &out->steps[out->count];
        if (!ParseStep(words, count, parsed, number, error, error_size)) return 0;
        // Set after ParseStep, whose memset would clear it.
        parsed->number = number;
        // The words joined by single blanks: the step as a person reads it.
        for (int i = 0; i < count; i++) {
            // Example: "  click  10 20" is kept as "click 10 20"; snprintf cuts it at the size of
            // text.
            size_t used = strlen(parsed->text);
            snprintf(parsed->text + used, sizeof parsed->text - used, "%s%s", i ? " " : "", words[i]);
        }
        out->count++;
    }
    return 1;
}

int LoadPlayScript(const char *source, PlayScript *out, char *error, int error_size)
{
    // Saved before anything else, so shots resolve against the directory the run started in; an
    // unknown one leaves relative paths as given.
    if (!getcwd(start_directory, sizeof start_directory)) start_directory[0] = '\0';
    FILE *file = fopen(source, "rb");
    // A source that cannot be opened is taken as the steps themselves, e.g. "key enter;quit".
    if (!file) return ParsePlayScript(source, out, error, error_size);  // inline steps
    enum { MAX_SCRIPT_BYTES = 1 << 20 };
    // One byte past the limit lets fread show an oversized file, and later holds the NUL.
    char *text = (char *)MemAlloc(MAX_SCRIPT_BYTES + 1);
    if (!text) {
        fclose(file);
        snprintf(error, (size_t)error_size, "play script '%s': out of memory", source);
        return 0;
    }
    // Asking for MAX_SCRIPT_BYTES + 1 bytes: getting them all means the file is larger than 1 MB.
    size_t length = fread(text, 1, MAX_SCRIPT_BYTES + 1, file);
    int failed = ferror(file);
    fclose(file);
    int ok = 0;
    if (failed)
        snprintf(error, (size_t)error_size, "play script '%s' cannot be read", source);
    else if (length > MAX_SCRIPT_BYTES)
        snprintf(error, (size_t)error_size, "play script '%s' is larger than 1 MB", source);
    else if (memchr(text, '\0', length))
        snprintf(error, (size_t)error_size, "play script '%s' is not a text file", source);
    else {
        text[length] = '\0';
        ok = ParsePlayScript(text, out, error, error_size);
    }
    MemFree(text);
    return ok;
}

// ---- playing ------------------------------------------------------------------

void StartPlayRun(const PlayScript *steps)
{
    // The script is copied, so the caller's PlayScript need not outlive the run.
    script = *steps;
    next_step = 0;
    wait_until = 0;
    close_sent = 0;
    frame_presented = 0;
    play_state.play_ticks = 0;
    play_state.play_failed = 0;
    play_state.play_run = 1;
}

void StopPlayRun()
{
    play_state.play_run = 0;
    MemFree(shot_frame);
    shot_frame = nullptr;
    shot_width = shot_height = 0;
}

void RecordPresentedFrame(const uint32_t *page, int width, int height)
{
    // Reallocates only when the size changes; on allocation failure the size becomes 0 x 0 and a
    // later shot reports no frame.
    if (!shot_frame || width != shot_width || height != shot_height) {
        MemFree(shot_frame);
        shot_frame = (uint32_t *)MemAlloc((size_t)width * (size_t)height * 4);
        shot_width = shot_frame ? width : 0;
        shot_height = shot_frame ? height : 0;
    }
    if (shot_frame) memcpy(shot_frame, page, (size_t)width * (size_t)height * 4);
    frame_presented = 1;
    // Each presented frame counts as a tick, as do idle passes, so wait counts both.
    play_state.play_ticks++;
}

static void WriteShot(const char *path)
{
    // Room for the directory, '/', the path and the NUL.
    char full[sizeof start_directory + PLAY_PATH_LENGTH + 2];
    if (path[0] != '/' && start_directory[0])
        snprintf(full, sizeof full, "%s/%s", start_directory, path);
    else
        snprintf(full, sizeof full, "%s", path);
    if (!shot_frame) {
        fprintf(stderr, "velq: shot %s: no frame has been presented yet\n", path);
        play_state.play_failed = 1;
        return;
    }
    // A failed save marks the run failed but the script goes on.
    if (!SavePNG(full, shot_frame, shot_width, shot_height)) play_state.play_failed = 1;
}

// Mouse position in client pixels that the window procedure scales back to
// frame pixel (x, y): the smallest client pixel that maps onto it.
static intptr_t ClientPosition(int x, int y)
{
    int cw = main_window.client_rect.right - main_window.client_rect.left,
        ch = main_window.client_rect.bottom - main_window.client_rect.top;
    // An empty client rectangle (not yet sized) falls back to the frame size, giving a 1:1
    // mapping.
    if (cw <= 0 || ch <= 0) cw = screen_pages.screen_width, ch = screen_pages.screen_height;
    // Rounds up: with cw = 960 and width 640, x = 1 gives (960 + 639) / 640 = 2.
    unsigned cx = (unsigned)((x * cw + screen_pages.screen_width - 1) / screen_pages.screen_width);
    unsigned cy = (unsigned)((y * ch + screen_pages.screen_height - 1) / screen_pages.screen_height);
    // Packed as a mouse message's lParam: y in the high 16 bits, x in the low 16.
    return (intptr_t)(((cy & 0xFFFF) << 16) | (cx & 0xFFFF));
}

// Scripts wait for this: nothing is handed out meaningfully before the first frame.
int PlayScriptStarted() { return frame_presented; }

int NextPlayMessage(WindowMessage *message)
{
    for (;;) {
        // An idle pass returns no message but counts a tick, so a wait always ends.
        if (play_state.play_ticks < wait_until || close_sent) {
            play_state.play_ticks++;  // an idle pass
            return 0;
        }
        // After the last step the run closes the window itself.
        if (next_step >= script.count) {
            close_sent = 1;
            *message = {WM_CLOSE, 0, 0};
            return 1;
        }
        // Advanced before the step runs, so UnreachedPlayStep names the first step not yet handed
        // out.
        const PlayStep &step = script.steps[next_step++];
        switch (step.kind) {
        case PLAY_KEY: *message = {WM_KEYDOWN, (uintptr_t)step.a, 0}; return 1;
        case PLAY_MOVE: *message = {WM_MOUSEMOVE, 0, ClientPosition(step.a, step.b)}; return 1;
        case PLAY_CLICK: *message = {WM_LBUTTONDOWN, MK_LBUTTON, ClientPosition(step.a, step.b)}; return 1;
        // The signed delta's 16-bit pattern goes into wParam's high word: up positive, down
        // negative.
        case PLAY_WHEEL: *message = {WM_MOUSEWHEEL, (uintptr_t)(uint16_t)(int16_t)step.a << 16, 0}; return 1;
        // No message: the loop goes round and the check above idles until the ticks catch up; wait
        // 0 goes straight on.
        case PLAY_WAIT: wait_until = play_state.play_ticks + (unsigned)step.a; break;
        // Blocks the thread, then the loop runs the next step in the same call.
        case PLAY_SLEEP: PlatformSleep(step.a); break;
        case PLAY_SHOT: WriteShot(step.path); break;
        case PLAY_QUIT:
            close_sent = 1;
            *message = {WM_CLOSE, 0, 0};
            return 1;
        }
    }
}

int UnreachedPlayStep(char *error, int error_size)
{
    // 0 when every step was handed out; otherwise the first unreached step is named in error.
    if (next_step >= script.count) return 0;
    const PlayStep &step = script.steps[next_step];
    snprintf(error, (size_t)error_size, "play script, step %d: '%s' cannot run: the program has ended", step.number,
             step.text);
    return 1;
}
