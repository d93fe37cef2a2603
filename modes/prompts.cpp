#include "modes/prompts.h"

#include "include/message_box.h"

namespace tarn5 {

// The texts are not read yet: no box is shown, which counts as the safe answer.
int AskOverlayUse(const char16_t*) { return msgbox::kNoAnswer; }
int AskOverlayCreate(const char16_t*) { return msgbox::kNoAnswer; }
int AskBetweenPasses(PassPrompt) { return msgbox::kNoAnswer; }

}  // namespace tarn5
