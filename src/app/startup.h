// The start-up spine: one table (startup_steps in startup.cpp) holds the whole
// order of start-up, each step with its release; a step that fails ends start-up,
// and shut-down releases every step whose start ran, in the reverse order. A
// subsystem joins start-up and shut-down with one row of that table.
#pragma once

// The entry point: command line, start-up, the menu, shut-down. Returns the
// process exit status: 0 after a normal end or Cancel, 1 after a fatal error or
// a failed start-up, 2 for a bad command line.
int VelqMain(int argc, char **argv);

// The load sequence: the table's resource steps in order; 1 on success, 0 after
// the first failure (reported).
int InitResources();
// The release sequence: the resource steps started, in the reverse order; it also
// cleans up after a failed InitResources, and does nothing a second time.
void FreeResources();

// Allocates the three frame-buffer pages (all three before any is tested).
int AllocatePages();

// What velq-lint learns from one start-up step: whether it succeeded and, if not,
// its report (the failure text, or null for a step that reports itself), the
// line saying why (or null) and the content file it is about (or null).
struct StartupCheck {
    const char *name;
    int ok;
    const char *failure;
    const char *reason;
    const char *content;
};

// velq-lint's check of a magazine (in the current directory) with the viewer's
// own loaders: every resource step of start-up runs as it would, with sound and
// effects on and the audio library started without an output device, and then
// the music module is loaded; a failed step does not end the check. `visit` is
// called after each step; everything is released afterwards. Returns the number
// of failed steps.
int CheckStartupResources(void (*visit)(const StartupCheck &check));
