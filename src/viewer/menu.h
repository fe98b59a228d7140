// The main menu: the catalogue's topics as a centred list in a tinted, bevelled
// box over the background, with the menu's help bar and the clock. Up and Down
// move the selection, Enter opens the topic, Escape leaves the magazine.
#pragma once
#include <cstdint>

// Measures the menu (start-up): resets the text state for page (nothing is drawn,
// so page may be null), counts the topics and measures their titles.
void InitMenu(uint32_t *page);
// pic_full at (0, 0), then pic_help1 at (0, 400).
void DrawMenuBack(uint32_t *page);
// The box, its four bevels, the titles and the highlight of `selection`.
void DrawMenu(uint32_t *page, int selection);
// The menu loop: sleeps until a message arrives or the clock's minute turns, and
// draws only on a key or a redraw request; when the minute changes
// while it stands still, only the clock's digits are drawn again. Returns on
// Escape, exit_flag or quit_flag.
void MainMenu();
// Brings the standing menu's clock up to date: when (hour, minute) differs from
// *shown_time (hour * 60 + minute of the last drawing), draws the digits into
// screen_page, leaving the menu alone, and presents it.
void RefreshMenuClock(int hour, int minute, int *shown_time);
