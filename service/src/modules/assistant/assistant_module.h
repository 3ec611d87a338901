#pragma once
#include "modules/module.h"

namespace qpos::service {

// The support assistant, served with the /v1/ guard (token, tenant, role):
// POST /v1/assistant/questions (business and product answers),
// POST /v1/assistant/feedback (ratings and problem reports),
// POST /v1/assistant/elevenlabs/speech (a WAV of the text),
// POST /v1/assistant/elevenlabs/transcribe and /session (not available here).
ServiceModule assistant_module();

}  // namespace qpos::service
