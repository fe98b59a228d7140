/*
 * Holds the single ViewerState; a reset assigns a default-constructed copy.
 */
#include "viewer/viewerstate.h"

ViewerState viewer_state;

void ResetViewerState() { viewer_state = ViewerState(); }
