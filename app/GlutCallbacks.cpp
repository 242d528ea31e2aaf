#include "GlutCallbacks.h"

void onDisplay() {}
void onReshape(int, int) {}
void onMouse(int, int, int, int) {}
void onMotion(int, int) {}
void onKeyboard(unsigned char, int, int) {}
