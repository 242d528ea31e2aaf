// GL state, projection and the frame: background, camera, trackball, clip
// planes, sections, surfaces, line set and scale bar, in that order.
#include "SurfaceView.h"

#include "LineSet.h"
#include "MouseInteraction.h"
#include "SurfaceModel.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

namespace {
// The window's projection: 45° vertical field of view, near plane 1, far
// plane 1 000 000. A fitted scene from about 1.4 to 400 000 units across
// lies between them.
constexpr double kFieldOfView = 45.0;
constexpr double kNearPlane = 1.0;
constexpr double kFarPlane = 1000000.0;
// Where those planes would cut the scene, its own stand this far outside
// its sphere, and the near one never comes nearer than this share of the
// far one, which keeps the depth buffer's resolution.
constexpr double kPlaneMargin = 0.01;
constexpr double kNearestShareOfFar = 1e-4;

// One section plane: texture coordinates (0,0), (1,0), (1,1), (0,1) at the
// four corners in that order.
void drawTexturedQuad(GLuint texture, const float corners[4][3]) {
  static const float kTexCoords[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  glBindTexture(GL_TEXTURE_2D, texture);
  glBegin(GL_QUADS);
  for (int i = 0; i < 4; ++i) {
    glTexCoord2fv(kTexCoords[i]);
    glVertex3fv(corners[i]);
  }
  glEnd();
}

// "1mm", 24 × 8 pixels, 3 bytes a row, bottom row first.
const GLubyte kScaleLabel[24] = {
    0x08, 0x81, 0x81, 0x08, 0x81, 0x81, 0x08, 0x81, 0x81, 0x08, 0x81, 0x81,
    0x08, 0x81, 0x81, 0x08, 0x99, 0x99, 0x08, 0xA5, 0xA5, 0x08, 0xC3, 0xC3,
};
} // namespace

void initGlState() {
  glShadeModel(GL_SMOOTH);
  glClearColor(0.0f, 0.0f, 0.0f, 0.5f);
  glClearDepth(1.0);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
  const GLfloat ambient[4] = {0.05f, 0.05f, 0.05f, 1.0f};
  glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  // Blending itself stays off until the transparent pass.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  glEnable(GL_COLOR_MATERIAL);
  glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
  glDisable(GL_NORMALIZE);
  glDisable(GL_DITHER);
}

void SurfaceView::reshape(int w, int h) {
  width = w;
  height = h;
  const int drawnHeight = h == 0 ? 1 : h;
  glViewport(-tileX, -tileY, w, drawnHeight);
  loadProjection(kNearPlane, kFarPlane);
  if (requestRedraw)
    requestRedraw();
}

void SurfaceView::loadProjection(double nearDepth, double farDepth) {
  const int drawnHeight = height == 0 ? 1 : height;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(kFieldOfView, static_cast<float>(width) / static_cast<float>(drawnHeight), nearDepth, farDepth);
  nearPlane = nearDepth;
  farPlane = farDepth;
}

double SurfaceView::drawnRadius() const {
  // The rotation centre in model coordinates: the scene box's centre once a
  // model is loaded; without models the planes are drawn uncentred and a
  // lone line set about its own centre.
  double centre[3] = {0, 0, 0};
  for (int a = 0; a < 3; ++a) {
    if (!models.empty())
      centre[a] = (double(sceneMin[a]) + sceneMax[a]) / 2;
    else if (!anySectionShown && lineSet->shown)
      centre[a] = (double(lineSet->boundsMin[a]) + lineSet->boundsMax[a]) / 2;
  }
  double squared = 0;
  auto hold = [&](const float *boxMin, const float *boxMax) {
    double corner = 0;
    for (int a = 0; a < 3; ++a) {
      if (!(boxMin[a] <= boxMax[a]))
        return; // an empty box holds nothing
      const double reach = std::max(std::fabs(boxMin[a] - centre[a]), std::fabs(boxMax[a] - centre[a]));
      corner += reach * reach;
    }
    squared = std::max(squared, corner);
  };
  for (const auto &model : models)
    if (model->shown)
      hold(model->boundsMin, model->boundsMax);
  if (anySectionShown) {
    float volumeMin[3], volumeMax[3];
    for (int a = 0; a < 3; ++a) {
      volumeMin[a] = origin[a];
      volumeMax[a] = dims[a] * spacing[a] + origin[a];
    }
    hold(volumeMin, volumeMax);
  }
  if (lineSet->shown)
    hold(lineSet->boundsMin, lineSet->boundsMax);
  return std::sqrt(squared);
}

void SurfaceView::depthRange(double &nearDepth, double &farDepth) const {
  nearDepth = kNearPlane;
  farDepth = kFarPlane;
  const double radius = drawnRadius();
  // The scene's centre lies `distance` in front of the camera; pan moves it
  // only sideways.
  const double centreDepth = -double(distance);
  const double front = centreDepth - radius, back = centreDepth + radius;
  // Nothing drawn, or all of it behind the camera: no planes can show it.
  if (!(radius > 0) || !std::isfinite(back) || !(back > 0))
    return;
  if (front >= kNearPlane && back <= kFarPlane)
    return; // the window's planes cut nothing
  farDepth = std::max(back * (1 + kPlaneMargin), kNearPlane);
  if (front >= kNearPlane) {
    // Beyond the far plane only: the near one moves out with the scene, or
    // the whole scene would share a few steps of the depth buffer.
    nearDepth = std::max(kNearPlane, front * (1 - kPlaneMargin));
  } else {
    // Never nearer than the window's plane where that one cuts nothing.
    nearDepth = std::min(kNearPlane, std::max(front * (1 - kPlaneMargin), farDepth * kNearestShareOfFar));
  }
}

void SurfaceView::drawGradientBackground() const {
  // Drawn under the identity matrix, far behind everything, lit like the
  // scene: only the depth buffer is cleared, the quad paints the colour.
  glClear(GL_DEPTH_BUFFER_BIT);
  // The quad lies at depth 100 000: with planes of the scene's own it is
  // drawn under the window's planes, and the depth it leaves is cleared so
  // that it hides nothing of the scene.
  const bool ownPlanes = nearPlane != kNearPlane || farPlane != kFarPlane;
  if (ownPlanes) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    const int drawnHeight = height == 0 ? 1 : height;
    gluPerspective(kFieldOfView, static_cast<float>(width) / static_cast<float>(drawnHeight), kNearPlane,
                   kFarPlane);
    glMatrixMode(GL_MODELVIEW);
  }
  // ±50 000 across fills windows up to about 1.2 times as wide as high; a
  // picture of any aspect is filled whole (wider only where it must be, so
  // that narrower pictures keep the window's quad).
  float halfWidth = 50000.0f;
  if (forPictures) {
    const double aspect = double(width) / double(height == 0 ? 1 : height);
    const double needed = 100000.0 * std::tan(kFieldOfView * M_PI / 360.0) * aspect * 1.01;
    halfWidth = static_cast<float>(std::max(double(halfWidth), needed));
  }
  glBegin(GL_QUADS);
  glNormal3f(0.0f, 0.0f, 1.0f);
  glColor3fv(kGradientBottom);
  glVertex3f(-halfWidth, -50000.0f, -100000.0f);
  glVertex3f(halfWidth, -50000.0f, -100000.0f);
  glColor3f(0.0f, 0.102f, 0.257f);
  glVertex3f(halfWidth, 50000.0f, -100000.0f);
  glVertex3f(-halfWidth, 50000.0f, -100000.0f);
  glEnd();
  if (ownPlanes) {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glClear(GL_DEPTH_BUFFER_BIT);
  }
}

void SurfaceView::setClipPlanes() {
  for (int a = 0; a < 3; ++a) {
    if (clipSide[a] == 0)
      continue;
    // Measured from the box centre because the scene is centred afterwards;
    // the cut thus lies at the current section in model coordinates.
    const double p = sectionIndex[a] * spacing[a] + origin[a] - (sceneMin[a] + sceneMax[a]) * 0.5;
    clipPosition[a] = p;
    GLdouble equation[4] = {0.0, 0.0, 0.0, clipSide[a] * p + 0.001};
    equation[a] = -clipSide[a];
    glClipPlane(GL_CLIP_PLANE0 + a, equation);
    glEnable(GL_CLIP_PLANE0 + a);
  }
}

void SurfaceView::drawSectionPlanes() const {
  const float x0 = origin[0], x1 = dims[0] * spacing[0] + origin[0];
  const float y0 = origin[1], y1 = dims[1] * spacing[1] + origin[1];
  const float z0 = origin[2], z1 = dims[2] * spacing[2] + origin[2];
  // A plane is drawn only when its axis has a texture for the current section.
  auto texture = [this](int a, GLuint &name) {
    if (!showSection[a] || sectionIndex[a] < 0 ||
        sectionIndex[a] >= static_cast<int>(sectionTextures[a].size()))
      return false;
    name = sectionTextures[a][sectionIndex[a]];
    return true;
  };

  glEnable(GL_TEXTURE_2D);
  GLuint name = 0;
  if (texture(2, name)) {
    const float z = (sectionIndex[2] + zOffset) * spacing[2] + origin[2];
    const float corners[4][3] = {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}};
    drawTexturedQuad(name, corners);
  }
  if (texture(0, name)) {
    const float x = sectionIndex[0] * spacing[0] + origin[0];
    const float corners[4][3] = {{x, y0, z0}, {x, y0, z1}, {x, y1, z1}, {x, y1, z0}};
    drawTexturedQuad(name, corners);
  }
  if (texture(1, name)) {
    const float y = sectionIndex[1] * spacing[1] + origin[1];
    const float corners[4][3] = {{x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1}};
    drawTexturedQuad(name, corners);
  }
}

void SurfaceView::drawScene(float panX, float panY) {
  // Planes where this frame's scene needs them; the window's own (loaded by
  // reshape) are kept, untouched, wherever they cut nothing.
  double nearDepth = kNearPlane, farDepth = kFarPlane;
  depthRange(nearDepth, farDepth);
  if (nearDepth != nearPlane || farDepth != farPlane)
    loadProjection(nearDepth, farDepth);

  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisable(GL_CULL_FACE);

  if (gradientBackground) {
    drawGradientBackground();
  } else {
    // The colour chosen last; the background commands only record it.
    glClearColor(backgroundColour[0], backgroundColour[1], backgroundColour[2], 0.5f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  glTranslatef(0.0f, 0.0f, distance);
  glPushMatrix();
  glTranslatef(panX, panY, 0.0f);
  advanceAutomaticRotation(*this);
  float r[16];
  rotationMatrix(rotation, r);
  glMultMatrixf(r);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  setClipPlanes();

  if (!models.empty()) {
    glTranslatef(-(sceneMin[0] + sceneMax[0]) / 2.0f, -(sceneMin[1] + sceneMax[1]) / 2.0f,
                 -(sceneMin[2] + sceneMax[2]) / 2.0f);
    if (anySectionShown)
      drawSectionPlanes();
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_CULL_FACE);

    for (const auto &model : models) {
      if (model->opacity == 1.0f) {
        if (model->shown)
          model->draw(true);
      } else {
        transparentModels.push_back(model.get());
      }
    }
    // Blended surfaces after all opaque ones, unsorted; the triangle order
    // follows which way the scene's z axis points.
    glEnable(GL_BLEND);
    const bool zTowardViewer = r[10] > 0.0f;
    for (SurfaceModel *model : transparentModels) {
      if (model->shown && model->opacity > 0.0f)
        model->draw(zTowardViewer);
    }
    glDisable(GL_BLEND);
    if (lineSet->shown)
      lineSet->draw();
    glPopMatrix();
    drawScaleBar();
  } else {
    if (anySectionShown) {
      drawSectionPlanes();
      glDisable(GL_TEXTURE_2D);
      if (lineSet->shown)
        lineSet->draw();
    } else if (lineSet->shown) {
      lineSet->translateToCentre();
      lineSet->draw();
    }
    glPopMatrix();
  }

  transparentModels.clear();
  transparentModels.shrink_to_fit();
  glDisable(GL_CLIP_PLANE0);
  glDisable(GL_CLIP_PLANE1);
  glDisable(GL_CLIP_PLANE2);

  // Inside the toolkit's redraw the swap is the toolkit's; outside it (a
  // long load drawing its progress) this presents the frame.
  if (presentFrame)
    presentFrame();
}

void SurfaceView::drawScaleBar() {
  if (forPictures) {
    drawPictureScaleBar();
    return;
  }
  glPushMatrix();
  glDisable(GL_LIGHTING);
  glViewport(-tileX, -tileY, width, 100);

  glColor3f(1.0f, 1.0f, 1.0f);
  glBegin(GL_LINES);
  glVertex3f(0.0f, 0.0f, 0.0f);
  glVertex3f(1.0f, 0.0f, 0.0f);
  glVertex3f(0.0f, -0.5f, 0.0f);
  glVertex3f(0.0f, 0.5f, 0.0f);
  glVertex3f(1.0f, -0.5f, 0.0f);
  glVertex3f(1.0f, 0.5f, 0.0f);
  glEnd();

  if (showScaleLabel) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glColor3f(1.0f, 1.0f, 1.0f);
    glRasterPos3f(1.1f, -0.5f, 0.0f);
    glBitmap(24, 8, 0.0f, 0.0f, 24.0f, 0.0f, kScaleLabel);
    glFlush();
  }

  glPopMatrix();
  glViewport(-tileX, -tileY, width, height);
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
}
