// The start-up spine: the entry point's sequence, the resources every screen is
// composed from, and their release. Each table below runs in order; a step that
// fails ends it. New subsystems join by adding a row.
#pragma once

#include "image/bitmap.h"

// The four screen pictures, loaded at start and kept until shut-down.
extern bitmap_t pic_full;    // "_full.jpg": background of the upper screen area
extern bitmap_t pic_help1;   // "_help1.jpg": bottom bar of the main menu
extern bitmap_t pic_help2;   // "_help2.jpg": bottom bar of the article screen
extern bitmap_t pic_topbar;  // "_topbar.jpg": top bar of the article screen

// One step of InitResources: run returns 1 on success. On failure, a non-null
// failure text is reported through VelqException, with the line `reason` gives
// after it when there is one (a step that formats its own report calls
// VelqException itself and leaves failure null).
struct ResourceStep {
    const char *name;
    int (*run)();
    const char *failure;
    const char *(*reason)();
};

// The entry point: command line, start-up, the menu, shut-down. Returns the
// process exit status: 0 after a normal end or Cancel, 1 after a fatal error or
// a failed start-up, 2 for a bad command line.
int VelqMain(int argc, char **argv);

// The load sequence; 1 on success, 0 after the first failure (reported).
int InitResources();
// The release sequence; each part is released only if it exists, so it also
// cleans up after a failed InitResources.
void FreeResources();

// Allocates the three frame-buffer pages (all three before any is tested).
int AllocatePages();
// Loads the four screen pictures (all four before any is tested).
int LoadScreenPictures();
