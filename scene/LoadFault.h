#pragma once
// What a refused load leaves for the user's "Error!" window: the text and the
// line it goes in at (1-based; past the end appends). The scene only says
// what to show; the application's command that ran the load shows it.
#include <string>

struct LoadFault {
  std::string windowText; // empty when the refusal has no window line
  int windowLine = 0;

  bool hasWindowText() const { return !windowText.empty(); }
};
