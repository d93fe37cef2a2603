// PJL text pieces of the printer stream. Each piece goes to SpoolWrite in one call.
#pragma once

#include <cstdint>

namespace tarn5 {

void WriteJobHeader();
void WriteSecondPassJobHeader();
void WritePageHeader();
void WritePlaneLine(bool colourPresent, int plane);
void WritePageEnd();
void WriteJobTrailer();

}  // namespace tarn5
