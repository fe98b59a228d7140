// The exit sequence as the viewer runs it, the last step of start-up after the
// main menu: the engine's sequence (engine3d/exit.h) bound to the shell.
#pragma once

// Plays the hand scene and path of engine3d/hand.h over screen_page, through the
// shell (GetTicks, Present, PumpMessages, quit_flag, ReadKey, the music volume,
// VelqException). The page keys (Page Up, Page Down, Home, End) are passed over:
// they neither fade nor end it.
void RunExitSequenceOverShell();
