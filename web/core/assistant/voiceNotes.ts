// Voice notes: what the browser can record, the limits of a note and its
// bytes as base64 for the transcription request.
export const VOICE_TEXTS = {
  noRecorder: "Este navegador no permite grabar notas de voz. Puedes escribirme la pregunta.",
  noMicrophone: "No pude usar el micrófono. Revisa el permiso del navegador o escribe tu pregunta.",
  empty: "No escuché nada en la nota de voz. Intenta nuevamente.",
  tooLarge: "La nota de voz es demasiado grande. Graba una más corta.",
  notUnderstood: "No pude entender la nota de voz. Intenta nuevamente.",
  spokenAnswer: "Nota de voz procesada por Quarvel AI",
} as const;

export const RECORDING_FORMATS = ["audio/webm;codecs=opus", "audio/webm", "audio/mp4", "audio/ogg;codecs=opus"];
export const CHUNK_MS = 250;
export const MAX_RECORDING_MS = 60_000;
export const MAX_NOTE_BYTES = 8_388_608;

/** The first format the recorder supports, or "" for its default. */
export function recordingFormat(isTypeSupported: (type: string) => boolean): string {
  return RECORDING_FORMATS.find((type) => isTypeSupported(type)) ?? "";
}

/** Why a recorded note cannot be sent, or null when it can. Checked before any upload. */
export function noteRefusal(note: Blob): string | null {
  if (note.size === 0) return VOICE_TEXTS.empty;
  if (note.size > MAX_NOTE_BYTES) return VOICE_TEXTS.tooLarge;
  return null;
}

/** The note's bytes as base64, without a data-URL prefix. */
export async function noteBase64(note: Blob): Promise<string> {
  const bytes = new Uint8Array(await note.arrayBuffer());
  let binary = "";
  const step = 0x8000;
  for (let i = 0; i < bytes.length; i += step) binary += String.fromCharCode(...bytes.subarray(i, i + step));
  return btoa(binary);
}

export interface Recording {
  /** Stops and resolves with the note. */
  stop(): Promise<Blob>;
  /** Stops and throws the note away. */
  cancel(): void;
}

/** Starts recording from the microphone; stops by itself after a minute (`onAutoStop`). */
export async function startRecording(onAutoStop: (note: Blob) => void): Promise<Recording> {
  if (typeof MediaRecorder === "undefined" || !navigator.mediaDevices?.getUserMedia) throw new Error(VOICE_TEXTS.noRecorder);
  let stream: MediaStream;
  try {
    stream = await navigator.mediaDevices.getUserMedia({ audio: true });
  } catch {
    throw new Error(VOICE_TEXTS.noMicrophone);
  }
  const mimeType = recordingFormat((type) => MediaRecorder.isTypeSupported(type));
  const recorder = mimeType ? new MediaRecorder(stream, { mimeType }) : new MediaRecorder(stream);
  const chunks: Blob[] = [];
  recorder.ondataavailable = (event) => {
    if (event.data.size > 0) chunks.push(event.data);
  };
  let cancelled = false;
  const finished = new Promise<Blob>((resolve) => {
    recorder.onstop = () => {
      stream.getTracks().forEach((track) => track.stop());
      resolve(new Blob(chunks, { type: recorder.mimeType || mimeType || "audio/webm" }));
    };
  });
  recorder.start(CHUNK_MS);
  const timer = setTimeout(() => {
    if (recorder.state !== "inactive") recorder.stop();
    void finished.then((note) => {
      if (!cancelled) onAutoStop(note);
    });
  }, MAX_RECORDING_MS);
  return {
    stop() {
      clearTimeout(timer);
      if (recorder.state !== "inactive") recorder.stop();
      return finished;
    },
    cancel() {
      cancelled = true;
      clearTimeout(timer);
      if (recorder.state !== "inactive") recorder.stop();
    },
  };
}
