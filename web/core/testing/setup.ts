import "@testing-library/jest-dom/vitest";
import { cleanup } from "@testing-library/react";
import { afterEach } from "vitest";

afterEach(() => {
  // Suites of the build scripts run in plain Node.
  if (typeof window === "undefined") return;
  cleanup();
  localStorage.clear();
  sessionStorage.clear();
  delete window.__QUARVEL_DESKTOP__;
  // Back to the browser's own answer.
  delete (window.navigator as { onLine?: boolean }).onLine;
});
