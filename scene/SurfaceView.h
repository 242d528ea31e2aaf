#pragma once
// Everything the GL window shows: the surfaces, the section volume, the line
// set, the trackball orientation, the camera and the background. Not a widget.
#include "LoadFault.h"
#include "Trackball.h"

#include <cstdint>
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

class SurfaceModel;
class LineSet;

// The plain backgrounds the Edit menu offers besides the colour chooser.
constexpr float kBlackBackground[3] = {0.0f, 0.0f, 0.0f};
constexpr float kLightBlueBackground[3] = {0.612f, 0.624f, 0.737f};
// The blue gradient's colour at its bottom edge.
constexpr float kGradientBottom[3] = {0.651f, 0.655f, 0.712f};

class SurfaceView {
public:
  SurfaceView();
  ~SurfaceView();
  SurfaceView(const SurfaceView &) = delete;
  SurfaceView &operator=(const SurfaceView &) = delete;

  // Model list: create a model named by `path`, run a reader, append it on
  // success. Results are the reader's (ORN 0 / VRML 1 on success, -1 on
  // failure); a refused model is released and the list is unchanged. A null
  // path or one longer than 499 characters is refused with a console line
  // (result -1) before any model is made: it is never truncated.
  // Console lines go to `console`; a refusal's error-window line to `fault`.
  // Neither fits the view nor redraws.
  int addOrnModel(const char *path, std::ostream &console = std::cout);
  int addVrmlModel(const char *path, std::ostream &console = std::cout, LoadFault *fault = nullptr);
  // The same reads without touching the list, so that a command decides what
  // to drop only once the new file has loaded: the model, or null when it
  // was refused (the reader has reported why; the same path checks apply).
  std::unique_ptr<SurfaceModel> readOrnModel(const char *path, std::ostream &console = std::cout);
  std::unique_ptr<SurfaceModel> readVrmlModel(const char *path, std::ostream &console = std::cout,
                                              LoadFault *fault = nullptr);
  // Removes and releases the model at `index`, keeping the order of the
  // others; an index outside the list does nothing.
  void removeModel(int index);
  // The scene box as it is with nothing in it: +1e38 … -1e38 on every axis.
  void resetSceneBox();
  // Drops every model (and the blended scratch list), releasing their storage.
  void clearModels();

  // Recomputes sceneMin/sceneMax from the shown line set and shown models (or
  // the volume box while a section plane is shown), narrowed by the clip
  // sides; sets distance and homeDistance to -1.6 × the largest extent.
  void fitView();
  // One complete frame, in the frame order of the viewer. Needs a current GL
  // context; changes only GL state, the automatic-rotation state and the
  // scratch list (empty again on return). Swaps and requests the next redraw
  // only when the GLUT window exists.
  void drawScene(float panX, float panY);
  // The 1-unit bar (and the "1mm" label when showScaleLabel) in a 100-pixel
  // strip at the bottom; restores matrix and viewport, leaves lighting and
  // depth testing on.
  void drawScaleBar();
  // Viewport and projection for a GL window of w × h (the reshape callback).
  // Stores h as passed, but a height of 0 is drawn as 1. Leaves the matrix
  // mode at GL_PROJECTION.
  void reshape(int w, int h);
  // The near and far planes the next frame needs: 1.0 and 1 000 000 wherever
  // these cut nothing of what it draws; otherwise planes just around the
  // sphere that holds it (a model much smaller than a unit, one seen from
  // inside, or one beyond the far plane).
  void depthRange(double &nearDepth, double &farDepth) const;
  // Radius of the sphere about the rotation centre that holds everything the
  // next frame draws (shown models, shown planes, the shown line set); 0
  // when nothing is drawn. Not finite for boxes too large for a double.
  double drawnRadius() const;

  // Raw section volume (SectionVolume.cpp): reads `path` by `dims` and `dataType`.
  // Console lines go to `console`; an unreadable file's error-window line to `fault`.
  int readSections(const char *path, std::ostream &console = std::cout, LoadFault *fault = nullptr);
  bool volumeLoaded() const;

  // Zoom extent for drags and the Zoom roller: the z extent of the last model
  // whose box is not empty, else of the section volume, else of the line
  // set's box. 0 when that box is empty (never held a point) or the extent
  // is not finite.
  float zoomExtent() const;
  // distance += steps × zoomExtent() × 0.1; distance stays finite.
  void zoomBy(float steps);

  int width = 700;
  int height = 700;
  std::vector<std::unique_ptr<SurfaceModel>> models;
  std::vector<SurfaceModel *> transparentModels;

  // Section volume.
  std::vector<uint8_t> sectionData; // empty while none is held
  bool anySectionShown = false;
  float origin[3] = {0, 0, 0};
  int dims[3] = {1, 1, 1};
  bool showSection[3] = {false, false, false};
  float spacing[3] = {1, 1, 1};
  float zOffset = 0;
  int dataType = 0;
  std::vector<unsigned> sectionTextures[3]; // GL texture names; empty = no table
  int sectionIndex[3] = {-1, -1, -1};

  int clipSide[3] = {0, 0, 0};
  double clipPosition[3] = {0, 0, 0};
  char rawImagePath[1000] = {};

  float distance = 8.0f;
  float homeDistance = 8.0f;
  float rotXValue = 0, rotYValue = 0;
  float rotXPrevious = 0, rotYPrevious = 0;
  float motionAngleX = 0, motionAngleY = 0;
  bool motionX = false, motionY = false;
  float motionStep = 0.2f;
  float sceneMin[3] = {1e38f, 1e38f, 1e38f};
  float sceneMax[3] = {-1e38f, -1e38f, -1e38f};
  Quaternion rotation;
  Quaternion dragDelta;
  float backgroundColour[3] = {0, 0, 0};
  bool gradientBackground = false;
  // A picture larger than one GL buffer is drawn tile by tile: the corner of
  // the tile being drawn within the whole window, which every viewport moves
  // by. The viewer draws its window whole, at (0, 0).
  int tileX = 0, tileY = 0;
  // A picture rather than the viewer's window (orn-render): the gradient
  // fills frames of any aspect, and the scale bar is one sized to be read on
  // the picture (Picture scale bar below) instead of the window's.
  bool forPictures = false;
  // The planes of the projection now loaded (reshape loads 1 and 1 000 000;
  // each frame moves them where depthRange says).
  double nearPlane = 1.0, farPlane = 1000000.0;
  int16_t screenWidth = 0, screenHeight = 0;
  int zoomPrevious = 0, zoomValue = 0;
  bool showScaleLabel = false;
  std::unique_ptr<LineSet> lineSet;
  // The window the view is drawn in, as far as the scene needs one: ask it
  // for another frame, and show a frame drawn outside its own redraw (a long
  // load drawing its progress). Set by the application; left empty, frames
  // are only drawn (pictures, tests without a window).
  std::function<void()> requestRedraw;
  std::function<void()> presentFrame;

private:
  // Z, X, Y section planes in the current frame; leaves GL_TEXTURE_2D on.
  void drawSectionPlanes() const;
  void drawGradientBackground() const;
  void setClipPlanes();
  // Loads the perspective of the window's aspect with these planes.
  void loadProjection(double nearDepth, double farDepth);
  // The bar and label of a picture, in the picture's pixels.
  void drawPictureScaleBar();
};

// GL state set once after the GL window exists (needs its context current).
void initGlState();
