// The few fields of a sale that the customer pages read.
export interface SaleLine {
  productId: string;
  productName: string;
  quantity: number;
  totalCop: number;
}

export interface SaleSummary {
  id: string;
  number: string;
  customerId: string;
  status: string;
  soldAt: string;
  totalCop: number;
  lines: SaleLine[];
}

type Row = Record<string, unknown>;
const rows = (v: unknown): Row[] => (Array.isArray(v) ? v.filter((x): x is Row => typeof x === "object" && x !== null) : []);
const str = (v: unknown) => (typeof v === "string" ? v : "");
const num = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);

export function salesFrom(value: unknown): SaleSummary[] {
  const list = Array.isArray(value) ? value : (value as { sales?: unknown; items?: unknown } | null)?.sales ?? (value as { items?: unknown } | null)?.items;
  return rows(list).map((s) => ({
    id: str(s.id),
    number: str(s.number),
    customerId: str(s.customerId),
    status: str(s.status),
    soldAt: str(s.soldAt),
    totalCop: num(s.totalCop),
    lines: rows(s.lines).map((l) => ({
      productId: str(l.productId),
      productName: str(l.productName),
      quantity: num(l.quantity),
      totalCop: num(l.totalCop),
    })),
  }));
}

export interface FavouriteProduct {
  productId: string;
  productName: string;
  saleCount: number;
  quantity: number;
  totalCop: number;
}

const CANCELLED = new Set(["cancelled", "canceled", "voided", "anulada"]);

// The three products a customer takes most, by quantity and then by value.
export function favouriteProducts(sales: SaleSummary[], customerId: string): FavouriteProduct[] {
  const byProduct = new Map<string, FavouriteProduct & { sales: Set<string> }>();
  for (const sale of sales) {
    if (sale.customerId !== customerId || CANCELLED.has(sale.status)) continue;
    for (const line of sale.lines) {
      const key = line.productId || line.productName;
      const entry = byProduct.get(key) ?? {
        productId: line.productId,
        productName: line.productName,
        saleCount: 0,
        quantity: 0,
        totalCop: 0,
        sales: new Set<string>(),
      };
      entry.sales.add(sale.id);
      entry.saleCount = entry.sales.size;
      entry.quantity += line.quantity;
      entry.totalCop += line.totalCop;
      byProduct.set(key, entry);
    }
  }
  return [...byProduct.values()]
    .sort((a, b) => b.quantity - a.quantity || b.totalCop - a.totalCop)
    .slice(0, 3)
    .map(({ sales: _sales, ...product }) => product);
}
