import "@testing-library/jest-dom/vitest";
import { cleanup, configure } from "@testing-library/react";
import { afterEach } from "vitest";

// Page flows render whole screens in jsdom; on a loaded two-core machine an
// answer can take longer than the library's one second to show.
configure({ asyncUtilTimeout: 5_000 });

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
