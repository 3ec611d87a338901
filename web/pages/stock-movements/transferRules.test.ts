import { describe, expect, it } from "vitest";
import { ICE, MAIN, NORTH, RICE, product } from "./testData";
import {
  ABOVE_STOCK_TEXT,
  INVALID_EDIT_TEXT,
  INVALID_PICK_TEXT,
  addTransferLine,
  editTransferQuantity,
  filterTransfers,
  findTransferProducts,
  transferNumber,
  transferWorkbook,
  type InventoryTransfer,
} from "./transferRules";

describe("transfer lines", () => {
  it.each([
    ["no product", null, 1, { error: INVALID_PICK_TEXT }],
    ["zero", RICE, 0, { error: INVALID_PICK_TEXT }],
    ["four decimals", RICE, 1.0005, { error: INVALID_PICK_TEXT }],
    ["above the origin stock", ICE, 4, { error: ABOVE_STOCK_TEXT }],
    ["the whole origin stock", ICE, 3, { lines: [{ product: ICE, quantity: 3 }] }],
  ] as const)("adding %s", (_case, p, q, outcome) => {
    expect(addTransferLine([], p, q, MAIN)).toEqual(outcome);
  });

  it("sums a product added twice, moves it last and refuses a sum above the stock", () => {
    const first = addTransferLine([{ product: ICE, quantity: 1 }, { product: RICE, quantity: 2 }], ICE, 1.5, MAIN);
    expect(first).toEqual({ lines: [{ product: RICE, quantity: 2 }, { product: ICE, quantity: 2.5 }] });
    expect(addTransferLine("lines" in first ? first.lines : [], ICE, 0.6, MAIN)).toEqual({ error: ABOVE_STOCK_TEXT });
  });

  it.each([
    [2, true],
    [0, false],
    [41, false],
    [1.2345, false],
    [Number.NaN, false],
  ])("editing the quantity to %s is accepted: %s", (q, ok) => {
    const outcome = editTransferQuantity([{ product: RICE, quantity: 1 }], RICE.id, q, NORTH);
    expect(outcome).toEqual(ok ? { lines: [{ product: RICE, quantity: q }] } : { error: INVALID_EDIT_TEXT });
  });

  it("searches name, reference and barcode in lower case, thirty at most", () => {
    expect(findTransferProducts([RICE, ICE], " beb-006 ").map((p) => p.id)).toEqual([ICE.id]);
    const many = Array.from({ length: 40 }, (_, i) => product({ id: `p${i}`, name: `Jabón ${i}` }));
    expect(findTransferProducts(many, "JABÓN")).toHaveLength(30);
    expect(findTransferProducts(many, "jabon")).toHaveLength(0);
  });
});

const TRANSFER: InventoryTransfer = {
  id: "t1",
  number: 42,
  // 22:30 in Bogotá on the 18th.
  created_at: "2026-12-19T03:30:00.000+00:00",
  origin_name: "Bodega principal",
  destination_name: "Bodega Norte",
  note: "Reposición",
  created_by: "dueno",
  lines: [{ productId: ICE.id, productName: ICE.name, quantity: 2, originBefore: 3, originAfter: 1, destinationBefore: 0, destinationAfter: 2 }],
};

describe("transfer report", () => {
  it("numbers transfers with six digits", () => {
    expect(transferNumber(42)).toBe("TRS-000042");
  });

  it.each([
    ["the Bogotá date", { search: "", from: "2026-12-18", to: "2026-12-18" }, 1],
    ["not the UTC date", { search: "", from: "2026-12-19", to: "" }, 0],
    ["the number", { search: "trs-000042", from: "", to: "" }, 1],
    ["a warehouse", { search: "norte", from: "", to: "" }, 1],
    ["the note", { search: "reposicion", from: "", to: "" }, 1],
    ["a product's barcode from the catalogue", { search: "7702002000065", from: "", to: "" }, 1],
    ["something else", { search: "arroz", from: "", to: "" }, 0],
  ])("finds by %s", (_case, filter, count) => {
    expect(filterTransfers([TRANSFER], filter, [RICE, ICE])).toHaveLength(count);
  });

  it("writes the summary, one row per transfer and one per line", () => {
    const filter = { search: "norte", from: "", to: "2026-12-31" };
    const [summary, list, lines] = transferWorkbook([TRANSFER], filter);
    expect(summary?.rows).toEqual([
      ["Reporte de traslados", "Valor"],
      ["Desde", "Sin límite"],
      ["Hasta", "2026-12-31"],
      ["Buscar movimiento", "norte"],
      ["Movimientos", 1],
      ["Unidades", 2],
      ["Alcance", "Consulta filtrada sobre los últimos 500 traslados."],
    ]);
    expect(summary?.columns).toBeUndefined();
    expect(list?.rows[1]).toEqual(["TRS-000042", "18/12/2026", "Bodega principal", "Bodega Norte", 2, "Reposición", "dueno"]);
    expect(lines?.rows[1]).toEqual(["TRS-000042", "Bolsa de hielo 2 kg", 2, 3, 1, 0, 2]);
  });
});
