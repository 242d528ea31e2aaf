/*
 * Defines the program-wide drag state, all zero at start, and mouse, motion and rotation handlers
 * that leave the view unchanged.
 */
#include "MouseInteraction.h"

#include "SurfaceView.h"

int dragX = 0, dragY = 0, lastDragX = 0, lastDragY = 0, rotateMode = 0, zoomMode = 0;

void handleMouse(SurfaceView&, int, int, int, int, int) {}
void handleMotion(SurfaceView&, int, int) {}
// Key 27 is Esc.
bool handleKey(SurfaceView&, unsigned char key) { return key == 27 || key == 'q'; }
void advanceAutomaticRotation(SurfaceView&) {}
