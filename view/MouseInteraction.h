#pragma once
// Mouse drags and keys on the GL window, applied to a view. The GLUT
// callbacks (app/GlutCallbacks.cpp) forward here with the toolkit's state.

class SurfaceView;

// Drag state, one set for the program.
extern int dragX, dragY, lastDragX, lastDragY, rotateMode, zoomMode;

// GLUT numbering: button 0 left, 1 middle, 2 right; state 0 pressed, 1 released.
// `modifiers` is the toolkit's event state (FL_SHIFT, FL_CTRL, FL_ALT bits).
void handleMouse(SurfaceView& view, int button, int state, int x, int y, int modifiers);
// Applies the step between the last two pointer positions; returns true when
// the view changed.
void handleMotion(SurfaceView& view, int x, int y);
// Returns true when the key asks the program to end (Esc or "q").
bool handleKey(SurfaceView& view, unsigned char key);
// One automatic-rotation step of a frame (MotionX first, then MotionY).
void advanceAutomaticRotation(SurfaceView& view);
