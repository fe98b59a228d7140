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
// Loads the four screen pictures (all four before any is tested).
int LoadScreenPictures();
