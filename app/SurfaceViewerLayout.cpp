#include "SurfaceViewerLayout.h"

Fl_Menu_Item SurfaceViewerLayout::menuItems[kMenuItemCount] = {};

SurfaceViewerLayout::~SurfaceViewerLayout() = default;

void SurfaceViewerLayout::build() {}
