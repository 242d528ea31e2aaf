#include "MouseInteraction.h"

#include "SurfaceView.h"


#include <algorithm>
#include <cmath>

int dragX = 0, dragY = 0, lastDragX = 0, lastDragY = 0, rotateMode = 0, zoomMode = 0;

namespace {
constexpr int kLeftButton = 0;
constexpr int kRightButton = 2;
constexpr int kPressed = 0;

void redrawGlWindow(SurfaceView &view) {
  if (view.requestRedraw)
    view.requestRedraw();
}

// rotation = increment composed with rotation.
void turnBy(SurfaceView &view, const Quaternion &increment) {
  composeRotation(increment, view.rotation, view.rotation);
}
} // namespace

void handleMouse(SurfaceView &, int button, int state, int x, int y, int modifiers) {
  if (button == kLeftButton && state == kPressed) {
    zoomMode = (modifiers & (kShiftKey | kCtrlKey | kAltKey)) == kShiftKey ? 1 : 0;
    rotateMode = 1 - zoomMode;
  } else if (button == kRightButton && state == kPressed) {
    rotateMode = 0;
    zoomMode = 1;
  } else {
    zoomMode = 0;
  }
  dragX = x;
  dragY = y;
}

void handleMotion(SurfaceView &view, int x, int y) {
  lastDragX = dragX;
  lastDragY = dragY;
  dragX = x;
  dragY = y;
  if (zoomMode) {
    view.zoomBy(static_cast<float>(dragY - lastDragY));
  } else if (rotateMode) {
    // A window reshaped to height 0 still maps the pointer as if it were one
    // pixel high, so a drag can never divide by zero.
    const float w = static_cast<float>(view.width > 0 ? view.width : 1);
    const float h = static_cast<float>(view.height > 0 ? view.height : 1);
    view.dragDelta = dragRotation((2.0f * lastDragX - w) / w, (h - 2.0f * lastDragY) / h,
                                  (2.0f * dragX - w) / w, (h - 2.0f * dragY) / h);
    turnBy(view, view.dragDelta);
  }
  redrawGlWindow(view);
}

bool handleKey(SurfaceView &view, unsigned char key) {
  switch (key) {
  case 27:
  case 'q':
    return true;
  case '+':
    view.motionStep += 0.1f;
    break;
  case '-':
    if (view.motionStep > 0.2f)
      view.motionStep -= 0.1f;
    break;
  default:
    break;
  }
  return false;
}

void advanceAutomaticRotation(SurfaceView &view) {
  // The running parameter moves a point across the trackball, so the angle
  // per frame is not constant; that is the rotation users know.
  if (view.motionX) {
    const float a = view.motionAngleX;
    view.motionAngleX += view.motionStep;
    turnBy(view, dragRotation(0.0f, 0.01f * a, 0.0f, 0.01f * view.motionAngleX));
  } else if (view.motionY) {
    const float a = view.motionAngleY;
    view.motionAngleY += view.motionStep;
    turnBy(view, dragRotation(0.01f * a, 0.0f, 0.01f * view.motionAngleY, 0.0f));
  }
}

namespace {
// A roller step moves a point across the trackball from the previous roller
// values to the new ones (RotY horizontally, RotX vertically).
void turnBetweenRollerValues(SurfaceView &view) {
  turnBy(view, dragRotation(0.1f * view.rotYPrevious, 0.1f * view.rotXPrevious, 0.1f * view.rotYValue,
                            0.1f * view.rotXValue));
}
} // namespace

namespace {
// One rotation roller: its value and the one before it move to `value`
// (which also starts the automatic rotation there), and the other roller
// forgets its own.
struct RollerState {
  float &value, &previous, &motionAngle, &otherValue, &otherPrevious;
};
void turnByRoller(SurfaceView &view, RollerState roller, float value) {
  roller.previous = roller.value;
  roller.value = value;
  if (roller.value != 0.0f)
    roller.motionAngle = roller.value;
  roller.otherPrevious = roller.otherValue = 0.0f;
  turnBetweenRollerValues(view);
}
} // namespace

void turnByRotXRoller(SurfaceView &view, double value) {
  // The RotX roller turns the other way round from its value.
  turnByRoller(view, {view.rotXValue, view.rotXPrevious, view.motionAngleX, view.rotYValue, view.rotYPrevious},
               static_cast<float>(-value));
}

void turnByRotYRoller(SurfaceView &view, double value) {
  turnByRoller(view, {view.rotYValue, view.rotYPrevious, view.motionAngleY, view.rotXValue, view.rotXPrevious},
               static_cast<float>(value));
}

void zoomByRoller(SurfaceView &view, double value) {
  view.zoomPrevious = view.zoomValue;
  // Truncates toward zero; a value outside int (or NaN) must not reach the cast.
  const double bounded = std::isnan(value) ? 0.0 : std::clamp(value, -1e9, 1e9);
  view.zoomValue = static_cast<int>(bounded);
  view.zoomBy(static_cast<float>(view.zoomValue - view.zoomPrevious));
}

void switchMotionX(SurfaceView &view, bool on) {
  view.motionX = on;
  if (on) {
    view.motionStep = 0.4f;
    view.motionY = false;
  } else {
    view.motionStep = 0.0f;
  }
}

void switchMotionY(SurfaceView &view, bool on) {
  view.motionY = on;
  if (on) {
    view.motionStep = 0.4f;
    view.motionX = false;
  } else {
    view.motionStep = 0.0f;
  }
}
