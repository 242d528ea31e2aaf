#include "ErrorPopup.h"

#include <FL/Fl.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Popups whose owner is gone but which the user has not dismissed yet.
std::vector<std::unique_ptr<ErrorPopup>>& orphanedPopups() {
  static std::vector<std::unique_ptr<ErrorPopup>> popups;
  return popups;
}

void onOk(Fl_Widget* button, void*) {
  Fl_Window* window = button->window();
  window->hide();
  auto* popup = static_cast<ErrorPopup*>(window->user_data());
  auto& orphans = orphanedPopups();
  auto it = std::find_if(orphans.begin(), orphans.end(),
                         [popup](const auto& p) { return p.get() == popup; });
  if (it != orphans.end()) {
    // Freed from the event loop, not from inside the callback of its own button.
    ErrorPopup* released = it->release();
    orphans.erase(it);
    Fl::delete_widget(released->window);
    released->window = nullptr;
    delete released;
  }
}

} // namespace

ErrorPopup::ErrorPopup() {
  // A top-level window even when some group is being built.
  Fl_Group* previous = Fl_Group::current();
  Fl_Group::current(nullptr);
  window = new Fl_Double_Window(468, 146, "Error!");
  window->user_data(this);
  messages = new Fl_Browser(25, 25, 420, 70);
  messages->color(23);
  okButton = new Fl_Button(190, 110, 110, 25, "OK");
  okButton->labelfont(1);
  okButton->callback(onOk);
  window->end();
  window->hide();
  Fl_Group::current(previous);
}

ErrorPopup::~ErrorPopup() { delete window; }

void ErrorPopup::post(const char* text, int line) {
  messages->insert(line, text);
  window->show();
}

void ErrorPopup::releaseWhenHidden(std::unique_ptr<ErrorPopup> popup) {
  if (popup && popup->window && popup->window->shown())
    orphanedPopups().push_back(std::move(popup));
}

void ErrorPopup::postInOwnWindow(const std::string& text, int line) {
  auto popup = std::make_unique<ErrorPopup>();
  popup->post(text.c_str(), line);
  releaseWhenHidden(std::move(popup));
}
