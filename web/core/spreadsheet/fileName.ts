// Download names that every file system and browser accepts unchanged.
export function safeFileName(name: string): string {
  const plain = name
    .normalize("NFD")
    .replace(/\p{M}/gu, "")
    .replace(/[^A-Za-z0-9._-]+/g, "-")
    .replace(/^-+|-+$/g, "");
  return plain === "" ? "reporte" : plain;
}
