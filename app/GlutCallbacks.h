#pragma once
// The five callbacks installed on the GLUT window. They receive no user data
// and reach the scene through `theUI`.
void onDisplay();
void onReshape(int w, int h);
void onMouse(int button, int state, int x, int y);
void onMotion(int x, int y);
void onKeyboard(unsigned char key, int x, int y);
