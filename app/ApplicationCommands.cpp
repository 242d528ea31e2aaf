#include "ApplicationCommands.h"

#include "ErrorPopup.h"
#include "LoadFault.h"
#include "SurfaceView.h"
#include "SurfaceViewerUI.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Help_Dialog.H>
#include <FL/Fl_Input.H>

#include <cstdlib>

SurfaceViewerUI::~SurfaceViewerUI() {
  // What the constructor made outside the builder's windows; the windows
  // themselves (the model panel inside "Main Controls" with them) go with the
  // layout layer.
  delete helpDialog;
  delete fileChooser;
  delete directoryChooser;
  delete fileFilter;
  delete view;
  if (theUI == this)
    theUI = nullptr;
}

void SurfaceViewerUI::postSurfaceFault(const LoadFault &fault) {
  if (fault.hasWindowText())
    ErrorPopup::postInOwnWindow(fault.windowText, fault.windowLine);
}

const char *SurfaceViewerUI::chooseFile() {
  fileChooser->show();
  const char *filter = fileFilter->value();
  if (filter && filter[0])
    fileChooser->filter(filter);
  // Shown again so that the listing is rebuilt under the new filter.
  fileChooser->show();
  // Nested loop: every other window stays live while the dialog is up.
  while (fileChooser->shown())
    Fl::wait();
  return fileChooser->value(1);
}

namespace {

// The layout layer behind a widget: its window's user data (set by the builder
// for every window). A menu item's callback receives the menu bar.
SurfaceViewerLayout *layoutOf(Fl_Widget *widget) {
  if (!widget)
    return nullptr;
  Fl_Window *window = widget->as_window() ? widget->as_window() : widget->window();
  return window ? static_cast<SurfaceViewerLayout *>(window->user_data()) : nullptr;
}

} // namespace

void onQuit(Fl_Widget *, void *) { std::exit(0); }

void onAbout(Fl_Widget *widget, void *) {
  if (SurfaceViewerLayout *layout = layoutOf(widget))
    layout->aboutWindow->show();
}

void onAboutOk(Fl_Widget *widget, void *) {
  if (SurfaceViewerLayout *layout = layoutOf(widget))
    layout->aboutWindow->hide();
}

void onUsersGuide(Fl_Widget *, void *data) { static_cast<SurfaceViewerUI *>(data)->helpDialog->show(); }

void onMainControlsClose(Fl_Widget *window, void *) {
  // The toolkit calls a window's callback for Escape as a shortcut nobody took.
  if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape)
    return;
  window->hide();
}
