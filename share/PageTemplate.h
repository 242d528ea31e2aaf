#pragma once
// The page template built from share/web at build time (page-template.html),
// held in the program so that orn-share needs no file beside it.
#include <cstddef>

namespace share {
extern const unsigned char kPageTemplate[];
extern const std::size_t kPageTemplateSize;
} // namespace share
