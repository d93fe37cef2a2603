#include "page/page_layout.h"

namespace tarn5 {

// Page frames are not drawn yet; pages print without them.
void DrawPageBorders() {}

}  // namespace tarn5
