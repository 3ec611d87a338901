#include "modules/assistant/assistant_speech.h"

#include <atomic>
#include <cstdint>
#include <regex>

#include "common/text.h"
#include "common/run_tool.h"

namespace qpos::service::assistant {
namespace {

constexpr int kMaxAtOnce = 2;
std::atomic<int> running{0};

struct Turn {
  bool taken;
  Turn() : taken(running.fetch_add(1) < kMaxAtOnce) {}
  ~Turn() { running.fetch_sub(1); }
};

void put_u32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

// Spoken as the screens write it: line breaks become pauses and amounts are
// pesos. The text follows "--", so a leading "-" is never taken for an option.
std::string speakable(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n' || c == '\r' || c == '\t') {
      if (out.empty() || out.back() == ' ') continue;
      out += std::string(".:;,!?").find(out.back()) == std::string::npos ? ". " : " ";
    } else if (static_cast<unsigned char>(c) >= 0x20 || c < 0) {
      out += c;
    }
  }
  // Pesos are written "$ 12.500"; the voice would read the sign as dollars.
  static const std::regex money(R"((-?)\$ ?(\d[\d.]*\d|\d))");
  out = std::regex_replace(out, money, "$1$2 pesos");
  static const std::regex minus(R"(-(\d[\d.]* pesos))");
  out = std::regex_replace(out, minus, "menos $1");
  return trim(out);
}

}  // namespace

std::string speech_text(const std::string& text) { return speakable(text); }

void settle_wav_lengths(std::string& wav) {
  if (wav.size() < 44 || wav.compare(0, 4, "RIFF") != 0 || wav.compare(8, 4, "WAVE") != 0) return;
  put_u32(wav, 4, static_cast<std::uint32_t>(wav.size() - 8));
  // Walk the chunks to the "data" one; its length is what follows it.
  std::size_t at = 12;
  while (at + 8 <= wav.size()) {
    const std::uint32_t size = static_cast<unsigned char>(wav[at + 4]) | static_cast<unsigned char>(wav[at + 5]) << 8 |
                               static_cast<unsigned char>(wav[at + 6]) << 16 |
                               static_cast<std::uint32_t>(static_cast<unsigned char>(wav[at + 7])) << 24;
    if (wav.compare(at, 4, "data") == 0) {
      put_u32(wav, at + 4, static_cast<std::uint32_t>(wav.size() - at - 8));
      return;
    }
    at += 8 + size + (size & 1);
  }
}

Result<std::string> speak(const std::string& text) {
  const std::string spoken = speakable(text);
  if (spoken.empty()) return failure(400, "Escribe el texto que quieres escuchar.");
  if (utf8_length(spoken) > kMaxSpeechChars)
    return failure(413, "El texto es demasiado largo para leerlo en voz alta (máximo 3.000 caracteres).");
  Turn turn;
  if (!turn.taken) return failure(429, "Hay muchas solicitudes. Espera un momento e intenta de nuevo.");
  // About 1.5 MB of audio per minute of speech; 3 000 characters are a few minutes.
  ToolLimits limits;
  limits.timeout = std::chrono::milliseconds(20'000);
  limits.max_output_bytes = 24 * 1024 * 1024;
  auto wav = run_tool({"espeak-ng", "-v", "es-419", "-s", "160", "--stdout", "--", spoken}, limits);
  if (!wav || wav->size() < 44 || wav->compare(0, 4, "RIFF") != 0)
    return failure(503, "La respuesta llegó, pero no pude crear el audio.");
  settle_wav_lengths(*wav);
  return std::move(*wav);
}

}  // namespace qpos::service::assistant
