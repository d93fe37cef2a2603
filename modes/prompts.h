// The four prompts of the job modes: texts from the message-text file in the driver directory,
// shown through the host's prompt handler. Each returns the answer (include/message_box.h);
// kNoAnswer when no box could be shown.
#pragma once

#include <cstdint>

namespace tarn5 {

// Before an overlay is used: Yes uses it.
int AskOverlayUse(const char16_t* overlayName);
// Before an overlay is created: OK creates it.
int AskOverlayCreate(const char16_t* overlayName);

enum class PassPrompt : uint8_t { Booklet, Duplex };
// Between the two passes of a booklet or manual-duplex job; the answer is not examined.
int AskBetweenPasses(PassPrompt which);

}  // namespace tarn5
