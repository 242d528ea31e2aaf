/*
 * Constructs a view that owns its error popup and line set; both load calls return -1 without
 * adding a model.
 */
#include "SurfaceView.h"

#include "ErrorPopup.h"
#include "LineSet.h"
#include "SurfaceModel.h"

SurfaceView::SurfaceView()
    : errorPopup(std::make_unique<ErrorPopup>()), lineSet(std::make_unique<LineSet>()) {}
SurfaceView::~SurfaceView() = default;

int SurfaceView::addOrnModel(const char*) { return -1; }
int SurfaceView::addVrmlModel(const char*) { return -1; }
void SurfaceView::removeModel(int) {}
void SurfaceView::clearModels() {
  models.clear();
  // transparentModels holds raw pointers into models, so it must be emptied together with it.
  transparentModels.clear();
}
void SurfaceView::fitView() {}
float SurfaceView::zoomExtent() const { return 0; }
