// The exit scene's content: the flare sprite "lens.bmp" the engine needs to
// start, the hand "handp.p3d" and its camera path "handp.pkf", checked with the
// loaders the viewer runs at start-up.
#pragma once

// Reports each file the viewer would refuse, with the viewer's own message and
// the loader's reason.
void CheckExitScene();
