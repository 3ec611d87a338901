#pragma once
// Spoken replies made on this machine: the text read by espeak-ng with its
// Latin American Spanish voice into a WAV file.
#include <cstddef>
#include <string>

#include "common/result.h"

namespace qpos::service::assistant {

// Longest text one reply reads, in characters.
inline constexpr std::size_t kMaxSpeechChars = 3000;

// The WAV bytes of `text` spoken. The synthesiser runs as a child process
// (argument vector, no shell, bare environment) bounded in time and output,
// and at most two at once; a third caller gets a 429. Failures are 400 (no
// text), 413 (too long), 429 or 503 (the synthesiser failed or is missing).
Result<std::string> speak(const std::string& text);

// The text as the voice reads it: "$ 12.500" is "12.500 pesos", "-$ 950"
// "menos 950 pesos", line breaks are pauses.
std::string speech_text(const std::string& text);

// Sets the RIFF and data lengths of a WAV written to a pipe, which the
// synthesiser leaves at their "unknown" maximum; players that trust them
// would otherwise wait for bytes that never come.
void settle_wav_lengths(std::string& wav);

}  // namespace qpos::service::assistant
