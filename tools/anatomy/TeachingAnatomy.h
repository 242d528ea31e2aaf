#pragma once
// The anatomical figures of a teaching set, measured from its meshes alone
// and set beside published human values.
#include "SpiralMeasure.h"

#include <string>
#include <vector>

namespace anatomy {

// One measured figure and the published range it should fall in.
struct Figure {
  std::string name;
  double value;
  double low, high; // the accepted range
  std::string unit;
  std::string published; // the published value as its source gives it
  std::string source;
  bool inRange() const { return value >= low && value <= high; }
};

// The structures the figures need, by role.
struct TeachingMeshes {
  Mesh scalaTympani, scalaVestibuli, scalaMedia, basilarMembrane, lamina, ligament;
  bool haveRoundWindow = false;
  Mesh roundWindow; // optional: where the basal end of the scala tympani lies
};

// Reads the meshes of a teaching directory (its fixed file names). False
// with `error` naming the file on failure.
bool readTeachingMeshes(const std::string& directory, TeachingMeshes& meshes, std::string& error);

// What was fitted and traced, for a report beside the figures.
struct Measurement {
  Axis axis;
  double roundWindowAzimuth = 0; // of the round window's centre
  std::vector<Figure> figures;
  std::vector<std::string> notes; // per-turn detail
};

// Fits the axis, traces the structures and computes every figure. False
// with `error` set when a structure cannot be followed (not a spiral canal).
bool measureTeachingSet(const TeachingMeshes& meshes, Measurement& out, std::string& error);

// The table printed by the report program.
std::string formatReport(const Measurement& m);

} // namespace anatomy
