// The four prompts of the job modes: texts from the message-text file in the driver directory,
// shown through the host's prompt handler. Each returns the answer (include/message_box.h);
// kNoAnswer when no box could be shown.
#pragma once

#include <cstdint>

namespace tarn5 {

// The overlay's name is read up to its terminator or the end of the job's OverlayName buffer,
// whichever comes first; null shows an empty name.
//
// Before an overlay is used, only when the job asks to confirm it (nothing is read
// otherwise): Yes uses it. Text: the name; caption: OVERLAYLOAD_STR.
int AskOverlayUse(const char16_t* overlayName);
// Before an overlay is created: OK creates it. Text: OVERLAYCREATE_STR1, a line feed, the
// name; caption: OVERLAYCREATE_STR.
int AskOverlayCreate(const char16_t* overlayName);

enum class PassPrompt : uint8_t { Booklet, Duplex };
// Between the two passes of a booklet or manual-duplex job; the answer is not examined.
// Text: the section's five lines joined by line feeds, cut at 511 units; caption: MODEL_STR.
int AskBetweenPasses(PassPrompt which);

}  // namespace tarn5
