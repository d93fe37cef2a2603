// Placeholders until the raster columns and the brush conversion land: the
// interpreter already measures and consumes these commands and moves the position as it
// must; these bodies draw nothing. This file is replaced by the imaging work.
#include "displaylist/imaging_calls.h"

namespace tarn5 {


}  // namespace tarn5
