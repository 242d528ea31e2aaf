# Toolkit and GL come from the distribution's packages (libfltk1.3-dev,
# libgl-dev, libglu1-mesa-dev); FLTK 1.3 ships no CMake package on Debian,
# so its libraries are found by name.
find_package(OpenGL REQUIRED COMPONENTS OpenGL GLX)
find_package(X11 REQUIRED)
find_path(FLTK_INCLUDE_DIR FL/Fl.H REQUIRED)
find_library(FLTK_LIB fltk REQUIRED)
find_library(FLTK_GL_LIB fltk_gl REQUIRED)
find_library(FLTK_IMAGES_LIB fltk_images REQUIRED)
find_library(GLU_LIB GLU REQUIRED)

add_library(fltk_toolkit INTERFACE)
target_include_directories(fltk_toolkit SYSTEM INTERFACE ${FLTK_INCLUDE_DIR})
target_link_libraries(fltk_toolkit INTERFACE ${FLTK_IMAGES_LIB} ${FLTK_LIB} ${X11_LIBRARIES})

# The scene's GL calls: it links GLU but never a GL library itself. Each
# program brings the one that answers the calls: libGL with the toolkit for
# the viewer, libOSMesa for the offscreen pictures (which then never load two
# GL libraries at once).
add_library(scene_gl INTERFACE)
target_link_libraries(scene_gl INTERFACE ${GLU_LIB})
# Programs and tests that draw the scene in a window without the toolkit.
add_library(window_gl INTERFACE)
target_link_libraries(window_gl INTERFACE OpenGL::GL ${GLU_LIB})

add_library(fltk_gl_toolkit INTERFACE)
target_link_libraries(fltk_gl_toolkit INTERFACE ${FLTK_GL_LIB} fltk_toolkit
  OpenGL::GL ${GLU_LIB})
