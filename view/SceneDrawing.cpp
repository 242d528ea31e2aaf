// GL state, projection and the frame: background, camera, trackball, clip
// planes, sections, surfaces, line set and scale bar, in that order.
#include "SurfaceView.h"

#include "LineSet.h"
#include "MouseInteraction.h"
#include "SurfaceModel.h"

#include <FL/glut.H>
#include <GL/glu.h>

namespace {
void redrawGlWindow() {
  if (glut_window)
    glut_window->redraw();
}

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
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(45.0, static_cast<float>(w) / static_cast<float>(drawnHeight), 1.0, 1000000.0);
  redrawGlWindow();
}

void SurfaceView::drawGradientBackground() const {
  // Drawn under the identity matrix, far behind everything, lit like the
  // scene: only the depth buffer is cleared, the quad paints the colour.
  glClear(GL_DEPTH_BUFFER_BIT);
  glBegin(GL_QUADS);
  glNormal3f(0.0f, 0.0f, 1.0f);
  glColor3f(0.651f, 0.655f, 0.712f);
  glVertex3f(-50000.0f, -50000.0f, -100000.0f);
  glVertex3f(50000.0f, -50000.0f, -100000.0f);
  glColor3f(0.0f, 0.102f, 0.257f);
  glVertex3f(50000.0f, 50000.0f, -100000.0f);
  glVertex3f(-50000.0f, 50000.0f, -100000.0f);
  glEnd();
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
  if (glut_window) {
    glutSwapBuffers();
    redrawGlWindow();
  }
}

void SurfaceView::drawScaleBar() {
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
