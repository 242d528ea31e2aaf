#include "SurfaceView.h"

// Reading the raw section volume is not built yet: no volume is ever loaded.
int SurfaceView::readSections(const char*) { return -1; }

bool SurfaceView::volumeLoaded() const {
  return sectionIndex[0] >= 0 && sectionIndex[1] >= 0 && sectionIndex[2] >= 0 &&
         !sectionTextures[0].empty();
}
