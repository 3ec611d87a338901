import { useRef, useState } from "react";
import { printInventoryTicket } from "./printInventoryTicket";

// Prints the ticket next to a button, one print at a time, and keeps the
// failure text to show when the print could not start.
export function usePrintTicket(failedMessage: string) {
  const [printing, setPrinting] = useState(false);
  const [printError, setPrintError] = useState("");
  const printingRef = useRef(false);

  async function print(button: HTMLButtonElement) {
    if (printingRef.current) return;
    printingRef.current = true;
    setPrinting(true);
    setPrintError("");
    try {
      await printInventoryTicket(button);
    } catch {
      setPrintError(failedMessage);
    } finally {
      printingRef.current = false;
      setPrinting(false);
    }
  }

  return { printing, printError, print };
}
