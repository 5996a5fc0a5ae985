// The face's shape: the part of the background picture that is the window, the rest being the
// shadow's.
#pragma once

#include "base/handles.h"
#include "skinkit/skin_image.h"

namespace skin {

// Every background pixel opaque enough, as one region of row runs.
UniqueRegion FaceRegion(const Image& background);

}  // namespace skin
