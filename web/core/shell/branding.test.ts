import { describe, expect, it } from "vitest";
import {
  DEFAULT_BRANDING,
  LAUNCH_TENANT_BRANDING,
  PALETTE_FIELDS,
  brandingCustomProperties,
  buildTenantBranding,
  displayedBranding,
  isLaunchTenant,
} from "./branding";

const defaultRow = Object.fromEntries(PALETTE_FIELDS.map(([key, column]) => [column, DEFAULT_BRANDING[key].toLowerCase()]));

describe("launch tenant", () => {
  it.each([
    ["Zelvarín Mayorista", true],
    ["DISTRIBUIDORA ZELVARIN", true],
    ["Tienda Demo", false],
  ])("%s → %s", (name, expected) => {
    expect(isLaunchTenant(name)).toBe(expected);
  });
});

describe("building a tenant's branding", () => {
  it("takes valid colours of the row upper-cased and ignores the rest", () => {
    const branding = buildTenantBranding({ accent_color: "#12ab34", border_color: "red", text_color: "#12345", logo_path: "  t/logos/1 ", tax_id: " 900123456-7 " }, "Tienda Demo");
    expect(branding).toMatchObject({ accentColor: "#12AB34", borderColor: DEFAULT_BRANDING.borderColor, textColor: DEFAULT_BRANDING.textColor, logoPath: "t/logos/1", logoUrl: null, taxId: "900123456-7" });
  });

  it("keeps the launch palette when the row still holds the stock colours", () => {
    const branding = buildTenantBranding({ ...defaultRow, tax_id: "" }, "Zelvarín");
    expect(branding).toMatchObject({ accentColor: LAUNCH_TENANT_BRANDING.accentColor, sidebarColor: LAUNCH_TENANT_BRANDING.sidebarColor, logoUrl: LAUNCH_TENANT_BRANDING.logoUrl, taxId: null });
  });

  it("lets a launch tenant's own colours win once one differs", () => {
    const branding = buildTenantBranding({ ...defaultRow, accent_color: "#000000" }, "Zelvarín");
    expect(branding.accentColor).toBe("#000000");
    expect(branding.sidebarColor).toBe(DEFAULT_BRANDING.sidebarColor);
  });

  it("starts from the default palette without a row", () => {
    expect(buildTenantBranding(null, "Tienda Demo")).toEqual(DEFAULT_BRANDING);
  });
});

describe("applying the branding", () => {
  it("sets the twelve custom properties", () => {
    const properties = brandingCustomProperties(LAUNCH_TENANT_BRANDING);
    expect(Object.keys(properties)).toHaveLength(12);
    expect(properties).toMatchObject({ "--color-accent": "#C4262C", "--color-sidebar-deep": "#0E0B0A", "--color-surface-muted": "#F3ECE2" });
  });

  it("uses the default palette on the staging host, keeping logo and tax id", () => {
    const tenant = { ...LAUNCH_TENANT_BRANDING, logoPath: "t/logos/1", taxId: "900" };
    expect(displayedBranding(tenant, true)).toEqual({ ...DEFAULT_BRANDING, logoPath: "t/logos/1", logoUrl: LAUNCH_TENANT_BRANDING.logoUrl, taxId: "900" });
    expect(displayedBranding(tenant, false)).toBe(tenant);
  });
});
