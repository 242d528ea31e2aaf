#include "SurfaceViewerUI.h"

#include "LineSetCommands.h"
#include "ModelCommands.h"
#include "ErrorPopup.h"
#include "SectionCommands.h"
#include "ApplicationCommands.h"
#include "SurfaceView.h"
#include "ViewControls.h"
#include "ViewWindowSize.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Help_Dialog.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Pack.H>
#include <FL/Fl_Roller.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Shared_Image.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Value_Slider.H>
#include <FL/glut.H>

#include <initializer_list>

SurfaceViewerUI *theUI = nullptr;

ViewWindowSize viewWindowSize(int screenW, int screenH) {
  if (screenH > 1000)
    return {900, 900};
  return {screenW - screenW / 20 - 330, screenH - screenH / 8};
}

namespace {

void setRange(Fl_Valuator *v, double min, double max, double step) {
  v->minimum(min);
  v->maximum(max);
  v->step(step);
  v->value(0);
}

} // namespace

SurfaceViewerUI::SurfaceViewerUI() {
  view = new SurfaceView;
  // The view draws into the GLUT window once Startup has made it.
  view->requestRedraw = [] {
    if (glut_window)
      glut_window->redraw();
  };
  view->presentFrame = [] {
    if (glut_window) {
      glutSwapBuffers();
      glut_window->redraw();
    }
  };
  errorPopup = std::make_unique<ErrorPopup>();
  build();

  Fl_Group::current(nullptr);
  fileChooser = new Fl_File_Chooser(".//", "*", Fl_File_Chooser::CREATE, "Open File");
  // No image preview: surface files are no images, and the toolkit's preview
  // reads a freed copy of the typed name after some answers (seen under ASan).
  fileChooser->preview(0);

  // Belongs to no window: it only carries the filter of the next dialog.
  Fl_Group::current(nullptr);
  fileFilter = new Fl_Input(50, 10, 330, 25, "myFileFilter:");
  fileFilter->value("Surface Files (*.{wrl})\t");

  Fl_Group::current(nullptr);
  modelScroll = new Fl_Scroll(10, 35, 290, 640);
  modelScroll->box(FL_PLASTIC_DOWN_BOX);
  modelScroll->color(23);
  modelScroll->hide();
  modelScroll->end();
  modelPack = new Fl_Pack(15, 40, 260, 615);
  modelPack->end();
  modelScroll->add(modelPack);
  mainControls->add(modelScroll);

  rowPlacement = RowPlacement{45, 65, 65, 65};
  panX = 0;
  panY = 0;
  teachingModelDirectory.clear();

  // Final label attributes of the view window's controls.
  for (Fl_Widget *w :
       std::initializer_list<Fl_Widget *>{zoomRoller, rotXRoller, rotYRoller, resetButton, transYSlider,
                                          transXSlider, motionXButton, motionYButton}) {
    w->labelfont(1);
    if (w != resetButton)
      w->labelsize(11);
  }
  rotYRoller->type(FL_HORIZONTAL);
  resetButton->labelcolor(99);
  transYSlider->type(FL_VERT_SLIDER);
  transYSlider->box(FL_DOWN_BOX);
  transXSlider->type(FL_HOR_SLIDER);
  transXSlider->box(FL_DOWN_BOX);
  motionXButton->down_box(FL_ROUND_DOWN_BOX);
  motionYButton->down_box(FL_ROUND_DOWN_BOX);

  // The screen size as the toolkit reports it. Before the window is mapped,
  // fullscreen() only records the wish, so the window's own size would still
  // be the builder's; the screen is what it will cover.
  viewWindow->fullscreen();
  view->screenWidth = static_cast<int16_t>(Fl::w());
  view->screenHeight = static_cast<int16_t>(Fl::h());

  const ViewWindowSize size = viewWindowSize(view->screenWidth, view->screenHeight);
  viewWindow->fullscreen_off(330, 50, size.width, size.height);
  // On a window that is not mapped yet, fullscreen_off() only clears the flag
  // and keeps the old geometry; place it explicitly.
  viewWindow->resize(330, 50, size.width, size.height);
  const int w = viewWindow->w();
  const int h = viewWindow->h();

  zoomRoller->resize(w - 30, h - 120, 15, 100);
  rotXRoller->resize(15, h - 120, 15, 100);
  rotYRoller->resize(55, h - 30, 100, 15);
  resetButton->resize(460, h - 35, 80, 25);
  transYSlider->resize(15, h - 250, 15, 100);
  transXSlider->resize(180, h - 30, 100, 15);
  motionXButton->resize(300, h - 30, 60, 20);
  motionYButton->resize(380, h - 30, 60, 20);
  setRange(zoomRoller, -10000, 10000, 0.5);
  setRange(rotXRoller, -360, 360, 0.1);
  setRange(rotYRoller, -360, 360, 0.1);
  setRange(transYSlider, -100, 100, 0.1);
  setRange(transXSlider, -100, 100, 0.1);

  // Re-adding only reorders the children.
  viewWindow->add(zoomRoller);
  viewWindow->add(rotXRoller);
  viewWindow->add(rotYRoller);
  viewWindow->add(resetButton);
  viewWindow->add(transYSlider);
  viewWindow->add(transXSlider);
  viewWindow->add(motionXButton);
  viewWindow->add(motionYButton);
  viewWindow->resizable(viewWindow);

  Fl_Group::current(nullptr);
  helpDialog = new Fl_Help_Dialog;
  fl_register_images(); // the guide shows pictures of the teaching model (PNG)
  helpDialog->load("help.html");
  helpDialog->resize(100, 100, 500, 500);
  Fl_Group::current(nullptr);

  // Every command gets the application object as its user data.
  auto wire = [this](MenuIndex i, Fl_Callback *cb) { menuItems[i].callback(cb, this); };
  wire(kMenuOpenWrl, onOpenVrmlFile);
  wire(kMenuSaveNetwork, onSaveNetwork);
  wire(kMenuLoadNetwork, onLoadNetwork);
  wire(kMenuLoadRawImageData, onLoadRawImageData);
  wire(kMenuLoadLineSet, onLoadLineSet);
  lineSetShowButton->callback(onLineSetShowButton, this);
  lineSetRemoveButton->callback(onLineSetRemoveButton, this);
  wire(kMenuRemoveAll, onRemoveAll);
  wire(kMenuReset, onReset);
  wire(kMenuQuit, onQuit);
  wire(kMenuLoadTeachingModel, onLoadTeachingModel);
  wire(kMenuLoadSections, onLoadSections);
  wire(kMenuShowAll, onShowAll);
  wire(kMenuHideAll, onHideAll);
  wire(kMenuLoadOrn, onOpenOrnFile);
  wire(kMenuUsersGuide, onUsersGuide);
  mainControls->callback(onMainControlsClose); // keeps the window's user data (the layout layer)
  for (int i = 0; i < kTeachingRows; ++i) {
    teachingShow[i]->callback(onTeachingShowToggled, this);
    teachingTransparency[i]->callback(onTeachingTransparencyChanged, this);
  }
  middleEarButton->callback(onMiddleEarToggled, this);
  wire(kMenuBlack, onBlackBackground);
  wire(kMenuGradualBlue, onGradualBlueBackground);
  wire(kMenuLightBlue, onLightBlueBackground);
  wire(kMenuColorChooser, onColorChooserBackground);
  yPlaneButton->callback(onYPlaneButton, this);
  zPlaneButton->callback(onZPlaneButton, this);
  xPlaneButton->callback(onXPlaneButton, this);
  ySectionCounter->callback(onYSectionCounter, this);
  zSectionCounter->callback(onZSectionCounter, this);
  xSectionCounter->callback(onXSectionCounter, this);
  yClipSlider->callback(onYClipSlider, this);
  zClipSlider->callback(onZClipSlider, this);
  xClipSlider->callback(onXClipSlider, this);
  zoomRoller->callback(onZoomRoller, this);
  rotXRoller->callback(onRotXRoller, this);
  rotYRoller->callback(onRotYRoller, this);
  resetButton->callback(onReset, this);
  transYSlider->callback(onTransYSlider, this);
  transXSlider->callback(onTransXSlider, this);
  motionXButton->callback(onMotionXButton, this);
  motionYButton->callback(onMotionYButton, this);
}
