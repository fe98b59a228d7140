// The main menu: the catalogue's topics as a centred list in a tinted, bevelled
// box over the background, with the menu's help bar and the clock. Up and Down
// move the selection, Enter opens the topic, Escape leaves the magazine.
#pragma once
#include <cstdint>

extern int n_topics;  // records of group "topic"
extern int menuw;     // width of the widest topic title (verdana regular, size 10)
extern int menuh;     // n_topics x 14: the list's height

// Measures the menu (start-up): resets the text state for page (nothing is drawn,
// so page may be null), counts the topics and measures their titles.
void InitMenu(uint32_t *page);
// pic_full at (0, 0), then pic_help1 at (0, 400).
void DrawMenuBack(uint32_t *page);
// The box, its four bevels, the titles and the highlight of `selection`.
void DrawMenu(uint32_t *page, int selection);
// The menu loop: sleeps until a message arrives and draws only on a key or a
// redraw request. Returns on Escape, exit_flag or quit_flag.
void MainMenu();
