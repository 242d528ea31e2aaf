#include "ModelCommands.h"

#include "LineSet.h"
#include "SurfaceModel.h"
#include "SurfaceView.h"
#include "SurfaceViewerUI.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Image.H>
#include <FL/Fl_Pack.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Value_Slider.H>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kRemovePictureSize = 10;

// The red cross of every Remove button: pure red on the two diagonals,
// fading to the white ground over about one pixel.
Fl_RGB_Image& removePicture() {
  static unsigned char pixels[kRemovePictureSize * kRemovePictureSize * 3];
  static Fl_RGB_Image* picture = [] {
    const float n = static_cast<float>(kRemovePictureSize);
    for (int y = 0; y < kRemovePictureSize; ++y) {
      for (int x = 0; x < kRemovePictureSize; ++x) {
        float cx = x + 0.5f, cy = y + 0.5f;
        float toMain = std::fabs(cx - cy) / std::sqrt(2.0f);
        float toOther = std::fabs(cx + cy - n) / std::sqrt(2.0f);
        float distance = std::min(toMain, toOther);
        // Full coverage within half a pixel of a diagonal, none beyond 1.5.
        float coverage = std::clamp(1.5f - distance, 0.0f, 1.0f);
        unsigned char fade = static_cast<unsigned char>(std::lround(255.0f * (1.0f - coverage)));
        unsigned char* p = pixels + (y * kRemovePictureSize + x) * 3;
        p[0] = 255;
        p[1] = fade;
        p[2] = fade;
      }
    }
    return new Fl_RGB_Image(pixels, kRemovePictureSize, kRemovePictureSize, 3);
  }();
  return *picture;
}

// The row label: the name after its last "/", or the whole name.
const char* baseName(const char* name) {
  const char* slash = std::strrchr(name, '/');
  return slash ? slash + 1 : name;
}

SurfaceViewerUI* appOf(void* data) { return static_cast<SurfaceViewerUI*>(data); }

// Model index of the row holding `widget`: the row's position in the pack,
// or -1 if the widget is in no row of the pack or the row has no model.
int rowModelIndex(SurfaceViewerUI* ui, Fl_Widget* widget) {
  Fl_Group* row = widget->parent();
  if (!row || !ui->modelPack) return -1;
  int index = ui->modelPack->find(row);
  if (index >= ui->modelPack->children()) return -1;
  if (index >= static_cast<int>(ui->view->models.size())) return -1;
  return index;
}

// Teaching model index carried by a teaching control's tooltip (its number
// minus one), or -1 if it names no loaded model.
int teachingModelIndex(SurfaceViewerUI* ui, Fl_Widget* widget) {
  const char* tip = widget->tooltip();
  if (!tip) return -1;
  char* end = nullptr;
  errno = 0;
  long number = std::strtol(tip, &end, 10);
  if (end == tip || errno == ERANGE || number < 1) return -1;
  if (number > static_cast<long>(ui->view->models.size())) return -1;
  return static_cast<int>(number - 1);
}

// The Show button of a model row (its first child).
Fl_Button* rowShowButton(Fl_Widget* row) {
  Fl_Group* group = row->as_group();
  if (!group || group->children() < 1) return nullptr;
  return static_cast<Fl_Button*>(group->child(0));
}

} // namespace

void SurfaceViewerUI::addControlRow(float opacity) {
  if (view->models.empty()) return;
  const SurfaceModel& model = *view->models.back();
  Fl_RGB_Image& picture = removePicture();

  // The row and its widgets are made outside any group and added by hand,
  // so whatever group happens to be current is left alone.
  Fl_Group* previous = Fl_Group::current();
  Fl_Group::current(nullptr);

  Fl_Group* row = new Fl_Group(20, rowPlacement.rowTop, 230, 45);
  row->end();
  row->copy_label(baseName(model.getName()));
  row->box(FL_PLASTIC_THIN_UP_BOX);
  row->color(23);
  row->labelfont(FL_HELVETICA_BOLD);
  row->labelsize(11);
  row->align(FL_ALIGN_TOP | FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
  rowPlacement.rowTop += 50;

  Fl_Check_Button* show = new Fl_Check_Button(50, rowPlacement.showTop + 1, 15, 15, "Show");
  show->down_box(FL_DOWN_BOX);
  show->value(1);
  show->labelfont(FL_HELVETICA_BOLD);
  show->labelsize(10);
  show->align(FL_ALIGN_LEFT);
  show->tooltip("Toggle this model on or off");
  show->callback(onShowToggled, this);
  row->add(show);
  rowPlacement.showTop += 50;

  Fl_Value_Slider* slider = new Fl_Value_Slider(125, rowPlacement.sliderTop, 75, 15, "Transparency");
  slider->type(FL_HOR_SLIDER);
  slider->box(FL_PLASTIC_THIN_DOWN_BOX);
  slider->labelfont(FL_HELVETICA_BOLD);
  slider->labelsize(10);
  slider->range(0, 1);
  slider->step(0.01);
  slider->align(FL_ALIGN_LEFT);
  slider->tooltip("Change degree of transparency");
  slider->value(1.0 - opacity);
  slider->callback(onTransparencyChanged, this);
  row->add(slider);
  rowPlacement.sliderTop += 50;

  Fl_Button* remove = new Fl_Button(210, rowPlacement.removeTop + 2, 25, 10);
  remove->box(FL_PLASTIC_THIN_UP_BOX);
  remove->image(picture);
  remove->labelfont(FL_HELVETICA_BOLD);
  remove->labelsize(11);
  remove->tooltip("Remove this model");
  remove->callback(onRemoveModel, this);
  row->add(remove);
  rowPlacement.removeTop += 50;

  modelPack->add(row);
  Fl_Group::current(previous);
  modelPack->redraw();
}

void SurfaceViewerUI::deleteModelRows() {
  while (modelPack->children() > 0) {
    Fl_Widget* row = modelPack->child(modelPack->children() - 1);
    modelPack->remove(row);
    Fl::delete_widget(row);
  }
  modelPack->redraw();
  rowPlacement = RowPlacement{};
}

void SurfaceViewerUI::showAll() {
  for (auto& model : view->models) model->setShown(true);
  if (teachingScroll->visible())
    for (Fl_Check_Button* button : teachingShow) button->value(1);
  if (modelScroll->visible())
    for (int i = 0; i < modelPack->children(); ++i)
      if (Fl_Button* button = rowShowButton(modelPack->child(i))) button->value(1);
  middleEarButton->value(1);
  redrawScene();
}

void SurfaceViewerUI::hideAll() {
  for (auto& model : view->models) model->setShown(false);
  if (teachingScroll->visible())
    for (Fl_Check_Button* button : teachingShow) button->value(0);
  if (modelScroll->visible())
    for (int i = 0; i < modelPack->children(); ++i)
      if (Fl_Button* button = rowShowButton(modelPack->child(i))) button->value(0);
  middleEarButton->value(0);
  // Its own flag never changes; whether it shows depends on the teaching panel.
  if (sectionsGroup->visible_r()) {
    xPlaneButton->value(0);
    updateSectionTextures();
  }
  redrawScene();
}

void SurfaceViewerUI::removeAll() {
  // 1. The models.
  view->clearModels();

  // 2. The section volume and its texture tables.
  std::vector<uint8_t>().swap(view->sectionData);
  for (auto& textures : view->sectionTextures) std::vector<unsigned>().swap(textures);
  view->resetSceneBox();

  // 3. The model panel.
  deleteModelRows();
  modelScroll->redraw();
  modelScroll->hide();

  // 4. Section indices and the section control window.
  for (int& index : view->sectionIndex) index = -1;
  sectionNumberCounter->value(0);
  view->anySectionShown = false;
  sectionControlWindow->hide();

  // 5. The line set.
  view->lineSet->clear();
  lineSetShowButton->value(0);
  lineSetWindow->hide();

  // 6. The teaching panel.
  if (teachingScroll->visible()) {
    teachingScroll->hide();
    Fl_Menu_Item* loadSections = menuItem(kMenuLoadSections);
    if (loadSections->visible()) loadSections->deactivate();
    sectionShowButton->value(0);
    xPlaneButton->value(0);
  }

  // 7. The teaching set may be loaded again.
  menuItem(kMenuLoadTeachingModel)->activate();

  // 8.
  redrawScene();
}

namespace {

// The Show and Transparency callbacks of both panels; the panels differ in
// how a widget finds its model.
using ModelIndexOf = int (*)(SurfaceViewerUI*, Fl_Widget*);

void showToggled(Fl_Widget* widget, void* data, ModelIndexOf indexOf) {
  SurfaceViewerUI* ui = appOf(data);
  int index = indexOf(ui, widget);
  if (index < 0) return;
  ui->view->models[index]->setShown(static_cast<Fl_Button*>(widget)->value() != 0);
  ui->redrawScene();
}

void transparencyChanged(Fl_Widget* widget, void* data, ModelIndexOf indexOf, bool releaseScratchList) {
  SurfaceViewerUI* ui = appOf(data);
  int index = indexOf(ui, widget);
  if (index < 0) return;
  // The model panel also gives back the storage of the blended-models
  // scratch list; the teaching panel never did. The list is empty between
  // frames, so no frame differs: only the memory the list keeps.
  if (releaseScratchList) std::vector<SurfaceModel*>().swap(ui->view->transparentModels);
  double transparency = static_cast<Fl_Valuator*>(widget)->value();
  ui->view->models[index]->setOpacity(static_cast<float>(1.0 - transparency));
  ui->redrawScene();
}

} // namespace

void onShowToggled(Fl_Widget* widget, void* data) { showToggled(widget, data, rowModelIndex); }

void onTransparencyChanged(Fl_Widget* widget, void* data) {
  transparencyChanged(widget, data, rowModelIndex, true);
}

void onRemoveModel(Fl_Widget* widget, void* data) {
  SurfaceViewerUI* ui = appOf(data);
  int index = rowModelIndex(ui, widget);
  if (index < 0) return;
  SurfaceView* view = ui->view;
  view->removeModel(index);

  // We are inside this row's own button callback: the row is taken out of
  // the pack now and deleted once the callback has returned.
  Fl_Group* row = widget->parent();
  ui->modelPack->remove(row);
  Fl::delete_widget(row);
  ui->modelPack->redraw();
  ui->modelScroll->redraw();

  if (view->models.empty()) {
    ui->rowPlacement = RowPlacement{};
    view->resetSceneBox();
  }
  ui->redrawScene();
}

void onShowAll(Fl_Widget*, void* ui) { appOf(ui)->showAll(); }
void onHideAll(Fl_Widget*, void* ui) { appOf(ui)->hideAll(); }
void onRemoveAll(Fl_Widget*, void* ui) { appOf(ui)->removeAll(); }

void onTeachingShowToggled(Fl_Widget* widget, void* data) { showToggled(widget, data, teachingModelIndex); }

void onTeachingTransparencyChanged(Fl_Widget* widget, void* data) {
  transparencyChanged(widget, data, teachingModelIndex, false);
}

void onMiddleEarToggled(Fl_Widget*, void* data) {
  SurfaceViewerUI* ui = appOf(data);
  if (!ui->teachingScroll->visible()) return;
  // The middle ear is the Inferior Cochlear Vein, teaching model 10.
  constexpr int kVeinIndex = 9;
  if (kVeinIndex >= static_cast<int>(ui->view->models.size())) return;
  bool on = ui->middleEarButton->value() != 0;
  ui->view->models[kVeinIndex]->setShown(on);
  for (Fl_Check_Button* button : ui->teachingShow)
    if (button->tooltip() && std::strcmp(button->tooltip(), "10") == 0) button->value(on ? 1 : 0);
  ui->redrawScene();
}
