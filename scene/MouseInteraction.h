#pragma once
// Mouse drags, keys and the view window's controls, applied to a view. The
// GLUT callbacks (app/GlutCallbacks.cpp) and the control callbacks
// (app/commands/ViewControls.cpp) forward here; none of these touch a widget.

class SurfaceView;

// Drag state, one set for the program.
extern int dragX, dragY, lastDragX, lastDragY, rotateMode, zoomMode;

// The modifier bits of the toolkit's event state that a press looks at; the
// application checks that they are the toolkit's (app/GlutCallbacks.cpp).
constexpr int kShiftKey = 0x00010000;
constexpr int kCtrlKey = 0x00040000;
constexpr int kAltKey = 0x00080000;

// GLUT numbering: button 0 left, 1 middle, 2 right; state 0 pressed, 1 released.
// `modifiers` is the toolkit's event state (FL_SHIFT, FL_CTRL, FL_ALT bits;
// other bits such as the mouse buttons and lock keys are ignored). A left
// press zooms only with Shift alone; a right press always zooms; anything
// else ends zooming but keeps the rotate mode. Records the pointer position;
// changes nothing else.
void handleMouse(SurfaceView &view, int button, int state, int x, int y, int modifiers);
// Applies the step between the last two pointer positions (zoom or rotation,
// by the mode of the last press) and requests a redraw.
void handleMotion(SurfaceView &view, int x, int y);
// "+" and "-" change the automatic-rotation step. Returns true when the key
// asks the program to end (Esc or "q"); the caller ends it.
bool handleKey(SurfaceView &view, unsigned char key);
// One automatic-rotation step of a frame (MotionX first, then MotionY).
void advanceAutomaticRotation(SurfaceView &view);

// Roller and button effects on the view (no widget, no redraw).
// RotX / RotY: turn by the change of the roller value; each clears what the
// other remembers.
void turnByRotXRoller(SurfaceView &view, double value);
void turnByRotYRoller(SurfaceView &view, double value);
// Zoom: move the camera by the change of the (truncated) roller value.
void zoomByRoller(SurfaceView &view, double value);
// Switch an automatic rotation on (step 0.4, the other one off) or off (step 0).
void switchMotionX(SurfaceView &view, bool on);
void switchMotionY(SurfaceView &view, bool on);
