#include "SurfaceView.h"

void initGlState() {}
void SurfaceView::drawScene(float, float) {}
void SurfaceView::drawScaleBar() {}
void SurfaceView::reshape(int w, int h) {
  width = w;
  height = h;
}
