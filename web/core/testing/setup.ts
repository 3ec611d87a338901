import "@testing-library/jest-dom/vitest";
import { cleanup } from "@testing-library/react";
import { afterEach } from "vitest";

afterEach(() => {
  cleanup();
  localStorage.clear();
  sessionStorage.clear();
  delete window.__QUARVEL_DESKTOP__;
});

afterEach(() => {
  // Back to the browser's own answer.
  delete (window.navigator as { onLine?: boolean }).onLine;
});
