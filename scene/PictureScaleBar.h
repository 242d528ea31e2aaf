#pragma once
// The scale bar of a picture (orn-render): a bar of a round length that fits
// the picture, in a colour that stands out from the background, labelled
// with its length in letters that grow with the picture. The viewer's window
// keeps its own bar (drawScaleBar).
#include <string>

struct PictureScaleBarLayout {
  bool shown = false;
  double length = 0;   // model units: 1, 2 or 5 times a power of ten
  std::string label;   // "0.05", or "0.05 mm" for the teaching model
  int unit = 1;        // side of one letter pixel, in picture pixels
  int barX = 0, barY = 0, barPixels = 0; // lower-left corner and length of the bar
  int labelX = 0, labelY = 0;            // lower-left corner of the label
  bool labelShown = false;
};

// Letters are 5 × 7 letter pixels on a 6-pixel advance.
constexpr int kScaleLetterWidth = 5, kScaleLetterHeight = 7, kScaleLetterAdvance = 6;

// Where the bar and label go in a width × height picture in which one model
// unit at the scene's centre is `pixelsPerUnit` pixels long. One unit long
// where that is between a twentieth and three tenths of the width, else the
// longest round length up to three tenths; its left end at the horizontal
// centre, moved left when the label would leave the picture.
PictureScaleBarLayout layoutPictureScaleBar(int width, int height, double pixelsPerUnit, bool millimetres);

// The rows of a letter of the label (digits, '.', ' ' and 'm'), top row
// first, the leftmost pixel in bit 4; null for any other character.
const unsigned char *scaleLetter(char c);
