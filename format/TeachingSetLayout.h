#pragma once
// What a teaching-model directory holds: the twelve surface files in the
// viewer's load order with the opacity and Transparency-slider value each is
// shown with, and the raw section volume with its fixed grid. One table for
// the viewer's teaching load, the generator of the shipped model and the
// programs that build or draw teaching sets. No toolkit, no GL.
#include <cstddef>

namespace teaching_set {

struct Surface {
  const char* number;   // model number: position in the load order + 1
  const char* fileName; // inside the directory, without a leading "/"
  const char* label;    // the teaching panel's row label
  float opacity;        // the model's opacity after the load
  double slider;        // the panel's Transparency value (1 - opacity)
};

constexpr std::size_t kSurfaceCount = 12;

constexpr Surface kSurfaces[kSurfaceCount] = {
    {"1", "Scala_media_new.orn", "Scala Media", 1.0f, 0.0},
    {"2", "Basilar_membrane.orn", "Basilar Membrane", 1.0f, 0.0},
    {"3", "Scala_tympani_new.orn", "Scala Tympani", 0.7f, 0.3},
    {"4", "Scala_vestibuli_new.orn", "Scala Vestibuli", 0.7f, 0.3},
    {"5", "RWM.orn", "Durur Ozuved Membrane", 1.0f, 0.0},
    {"6", "CA.orn", "Cochlear Aqueduct", 1.0f, 0.0},
    {"7", "OS_SP_Lam1.orn", "Primary Osseous Spiral Lamina", 1.0f, 0.0},
    {"8", "OS_SP_Lam2.orn", "Secondary Osseous Spiral Lamina", 1.0f, 0.0},
    {"9", "SP_Lig.orn", "Spiral Ligament", 1.0f, 0.0},
    {"10", "vein.orn", "Inferior Cochlear Vein", 1.0f, 0.0},
    {"11", "venous_system.orn", "Venous System", 1.0f, 0.0},
    {"12", "bone.orn", "Bone", 0.5f, 0.5},
};

// The teaching panel's rows, top to bottom, as indices into kSurfaces: the
// scalae first, then the membranes and the rest in load order.
constexpr int kPanelRows[kSurfaceCount] = {2, 3, 0, 1, 4, 5, 6, 7, 8, 9, 10, 11};

// The section volume: headerless bytes, x fastest, then y, then z.
constexpr const char* kSectionFileName = "RW-sections.raw";
constexpr int kSectionDims[3] = {781, 448, 101};
constexpr float kSectionSpacing[3] = {0.0253f, 0.0253f, 0.04f};
constexpr float kSectionOrigin[3] = {0.0f, 0.0f, 0.0f};
constexpr std::size_t kSectionBytes =
    std::size_t{781} * 448 * 101; // one byte per voxel

} // namespace teaching_set
