#pragma once
// The size the view window takes for a given screen size.

struct ViewWindowSize {
  int width;
  int height;
};

// 900 × 900 on screens taller than 1000 pixels; otherwise the screen less a
// twentieth of its width and the 330 pixels left of the window, by the screen
// less an eighth of its height.
ViewWindowSize viewWindowSize(int screenW, int screenH);
