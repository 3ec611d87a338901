// tesseract.js as the OCR engine of the readers, the same in the page and on
// node; the runtimes differ only in where its worker, core and model are.
import type { OcrEngine } from "./readDocument";

// OEM 1: the LSTM engine alone, the one the shipped Spanish model carries.
const LSTM_ONLY = 1;

export interface TesseractPlaces {
  langPath: string;
  workerPath?: string;
  corePath?: string;
  workerBlobURL?: boolean;
}

export async function startTesseract(places: TesseractPlaces, onFraction: (fraction: number) => void): Promise<OcrEngine> {
  const { createWorker } = await import("tesseract.js");
  const worker = await createWorker("spa", LSTM_ONLY, {
    ...places,
    gzip: false,
    // The model is read from the app's files each time, never kept in the
    // browser's storage.
    cacheMethod: "none",
    // Failures reach the caller through the promise of the job that failed.
    errorHandler: () => undefined,
    logger: (m: { status: string; progress: number }) => {
      if (m.status === "recognizing text") onFraction(m.progress);
    },
  });
  let ended = false;
  return {
    recognize: async (image) => {
      if (ended) throw new Error("the OCR engine was ended");
      // The image is bytes already, so the job is handed to the worker within
      // this task; the engine is ended in a later one (below), never between.
      const result = await worker.recognize(image as unknown as Parameters<typeof worker.recognize>[0]);
      return result.data.text;
    },
    terminate: async () => {
      if (ended) return;
      ended = true;
      await new Promise((resolve) => setTimeout(resolve, 0));
      await worker.terminate();
    },
  };
}
