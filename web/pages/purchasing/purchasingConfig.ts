// Where "Ver fuente DIAN" leads: the tax authority's published answer on
// withholding thresholds. Until the exact document is settled it opens the
// authority's own site, never a copy kept elsewhere.
export const DIAN_WITHHOLDING_SOURCE_URL = "https://www.dian.gov.co/";
