#include "SurfaceViewerUI.h"

#include "SurfaceView.h"

SurfaceViewerUI* theUI = nullptr;

SurfaceViewerUI::SurfaceViewerUI() {
  view = new SurfaceView;
  build();
}
