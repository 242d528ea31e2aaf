#pragma once
// The small "Error!" window that readers and loaders post their failures to.
// Messages accumulate; OK only hides the window.
#include <functional>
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
  // While posts are redirected, the text goes to the handler instead.
  void post(const char* text, int line);

  // For programs without a display (offscreen pictures): from now on every
  // post of every popup goes to `handler`, and no window is shown or changed.
  // An empty handler brings the windows back.
  static void redirectPosts(std::function<void(const std::string&)> handler);

  // Hands over a popup whose owner is going away: a shown popup stays on
  // screen and is freed once its OK is pressed; a hidden one is freed now.
  static void releaseWhenHidden(std::unique_ptr<ErrorPopup> popup);

  Fl_Double_Window* window = nullptr;
  Fl_Browser* messages = nullptr;
  Fl_Button* okButton = nullptr;
};
