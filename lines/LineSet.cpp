/*
 * Draws each polyline of the set as a white line strip with lighting off; translateToCentre shifts
 * the origin so the bounding box's centre lands at zero.
 */
#include "LineSet.h"

#include <FL/gl.h>

#include <cstddef>

int LineSet::read() { return -1; }

void LineSet::draw() const {
  glDisable(GL_LIGHTING);
  glLineWidth(1.0f);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    glBegin(GL_LINE_STRIP);
    glColor3f(1, 1, 1);
    for (int p = 0; p < pointCounts[i]; ++p) glVertex3fv(&lines[i][3 * p]);
    glEnd();
  }
  glEnable(GL_LIGHTING);
}

void LineSet::translateToCentre() const {
  // Each axis is centred in double: min -2 and max 6 give a shift of -2.
  glTranslated(-(double(boundsMin[0]) + boundsMax[0]) / 2, -(double(boundsMin[1]) + boundsMax[1]) / 2,
               -(double(boundsMin[2]) + boundsMax[2]) / 2);
}

void LineSet::clear() {
  lines.clear();
  pointCounts.clear();
}
