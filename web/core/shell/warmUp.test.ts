import { describe, expect, it } from "vitest";
import { addConnectionHints } from "./warmUp";

describe("connection hints", () => {
  it("adds one anonymous preconnect per origin and never repeats one", () => {
    addConnectionHints(["http://127.0.0.1:8787/v1", "http://127.0.0.1:8787", "https://auth.example.co/", "no es una dirección"]);
    addConnectionHints(["https://auth.example.co"]);
    const links = [...document.head.querySelectorAll<HTMLLinkElement>('link[rel="preconnect"]')];
    expect(links.map((link) => [link.href, link.crossOrigin])).toEqual([
      ["http://127.0.0.1:8787/", "anonymous"],
      ["https://auth.example.co/", "anonymous"],
    ]);
  });
});
