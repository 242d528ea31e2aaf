#pragma once
// The small "Error!" window where the commands show what a refused load says.
// Messages accumulate; OK only hides the window.
#include <memory>
#include <string>

class Fl_Double_Window;
class Fl_Browser;
class Fl_Button;

class ErrorPopup {
public:
  // Builds a hidden top-level window, whatever group is current.
  ErrorPopup();
  ~ErrorPopup();
  ErrorPopup(const ErrorPopup&) = delete;
  ErrorPopup& operator=(const ErrorPopup&) = delete;

  // Inserts text as line `line` (1-based; past the end appends) and shows the window.
  void post(const char* text, int line);

  // A refused surface's message in a window of its own, as each surface file
  // had one: shown until its OK is pressed, then freed.
  static void postInOwnWindow(const std::string& text, int line);

  // Hands over a popup whose owner is going away: a shown popup stays on
  // screen and is freed once its OK is pressed; a hidden one is freed now.
  static void releaseWhenHidden(std::unique_ptr<ErrorPopup> popup);

  Fl_Double_Window* window = nullptr;
  Fl_Browser* messages = nullptr;
  Fl_Button* okButton = nullptr;
};
