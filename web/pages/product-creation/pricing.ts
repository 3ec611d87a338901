// Net values, profit and margin of a price against the cost, with each amount
// read as including VAT or not.
export interface PricingInput {
  salePriceCop: number;
  saleIncludesTax: boolean;
  costPriceCop: number;
  costIncludesTax: boolean;
  taxRate: number;
}

export interface Pricing {
  netSaleCop: number;
  netCostCop: number;
  profitCop: number;
  marginPercent: number;
  finalPriceCop: number;
}

export function pricingOf(input: PricingInput): Pricing {
  const factor = 1 + input.taxRate / 100;
  const netSaleCop = input.saleIncludesTax ? input.salePriceCop / factor : input.salePriceCop;
  const netCostCop = input.costIncludesTax ? input.costPriceCop / factor : input.costPriceCop;
  const profitCop = netSaleCop - netCostCop;
  const marginPercent = netSaleCop === 0 ? 0 : (profitCop / netSaleCop) * 100;
  const finalPriceCop = input.saleIncludesTax ? input.salePriceCop : input.salePriceCop * factor;
  return { netSaleCop, netCostCop, profitCop, marginPercent, finalPriceCop };
}
