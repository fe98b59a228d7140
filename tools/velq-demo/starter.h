// velq-demo new DIR: a small, complete magazine for an author to start from. A
// catalogue of one topic and one article (which tells the author what to edit),
// the four screen pictures at their sizes with the places the viewer draws into
// labelled on them, the clock digits, the three samples, a short module of its
// own, the fonts with their licence, and a simple exit scene (the reader's last
// screen as a page on a floor, under a sky that covers every pixel of every
// frame). Everything is loose files, written only into a new or empty folder.
#pragma once
#include <string>

#include "canvas.h"

// Length of the exit scene's camera path, tenths of a second: beyond the exit
// sequence's own end (320).
constexpr float STARTER_SCENE_LENGTH = 320.0f;

// Writes the starter magazine into `folder` (made when missing); 0 after a
// message on standard error, among them when the folder holds anything already.
int WriteStarterMagazine(const std::string &folder);

// The exit scene: "handp.p3d", "handp.pkf" and the flare sprite "lens.bmp".
int WriteStarterScene(const std::string &folder);

// The starter's pictures: the screen pictures with their places labelled, and
// the exit scene's textures ("sky.bmp", "floor.bmp"). Drawn with the builder's
// fonts open; `clock_panel` is the colour behind the clock's digits, which the
// bars paint behind the clock's place.
Canvas DrawStarterFull();
Canvas DrawStarterMenuBar(Rgb clock_panel);
Canvas DrawStarterArticleBar(Rgb clock_panel);
Canvas DrawStarterTopBar();
Canvas DrawStarterSky();
Canvas DrawStarterFloor();
