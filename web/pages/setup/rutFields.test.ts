// @vitest-environment node
// The RUT's identity from its text: a table of texts as the readers give them,
// and the same pages made into a PDF (groff) and a PNG (pdftoppm) and read by
// the real readers, PDF text layer and Spanish OCR.
import { describe, expect, it } from "vitest";
import { fileOf, makeDocuments, readDocumentTextOnNode } from "../../core/testing/documentReaders";
import { extractRutFields, type RutFields } from "./rutFields";
import { COMPANY_RUT, PERSON_RUT } from "./rutSamples";

const COMPANY: RutFields = {
  nit: "901234567",
  verificationDigit: "7",
  legalName: "PANADERÍA DOÑA ANA S.A.S.",
  tradeName: "Panadería Doña Ana",
  taxpayerType: "Persona jurídica",
  identificationType: "NIT",
  department: "Antioquia",
  city: "Medellín",
  address: "CL 10 5 20",
  businessEmail: "contacto@panaderia.co",
  phone: "3001234567",
  economicActivityCode: "1081",
  taxResponsibilities: "05 - Impuesto renta y compl. régimen ordinario · 07 - Retención en la fuente a título de renta",
};

const PERSON: RutFields = {
  nit: "1020304050",
  verificationDigit: "8",
  legalName: "ANA MARÍA RESTREPO GÓMEZ",
  tradeName: "",
  taxpayerType: "Persona natural",
  identificationType: "Cédula de ciudadanía",
  department: "Bogotá D.C.",
  city: "Bogotá",
  address: "KR 7 72 15 AP 301",
  businessEmail: "",
  phone: "6015550101",
  economicActivityCode: "4711",
  taxResponsibilities: "49 · 52",
};

describe("the RUT's fields from its text", () => {
  it.each([
    ["a company", COMPANY_RUT, COMPANY],
    ["a natural person without a company name, from the four name boxes", PERSON_RUT, PERSON],
    [
      "OCR text: table rules, no accents, upper case, no dot after the number",
      COMPANY_RUT.replace(/(\d)\. /g, "$1 ").replace(/Número/g, "NUMERO").replace(/Razón/g, "RAZON").replace(/Dirección/g, "DIRECCION")
        .replace(/ 36 /, " | 36 ").replace(/ 41 /, " ___ 41 ").replace(/Ciudad\/Municipio/, "CIUDAD / MUNICIPIO"),
      COMPANY,
    ],
    [
      "OCR text: box numbers glued to the digits of the box before them",
      PERSON_RUT.replace("1 0 2 0 3 0 4 0 5 0 6. DV 8 12.", "10203040506. DV 812.").replace("4711 47.", "471147,"),
      PERSON,
    ],
    [
      "spaced box digits in a text value, of which the last one stays",
      COMPANY_RUT.replace("39. Departamento Antioquia", "39. Departamento 0 5 Antioquia"),
      { ...COMPANY, department: "5 Antioquia" },
    ],
    [
      "the last box with no label after it: 180 characters",
      "5. Número de Identificación Tributaria (NIT) 800197268 6. DV 4 12. Dirección seccional x 35. Razón social UNIDAD ADMINISTRATIVA ESPECIAL DIAN",
      { ...Object.fromEntries(Object.keys(COMPANY).map((k) => [k, ""])), nit: "800197268", verificationDigit: "4", legalName: "UNIDAD ADMINISTRATIVA ESPECIAL DIAN" },
    ],
  ])("reads %s", (_what, text, expected) => {
    expect(extractRutFields(text)).toEqual(expected);
  });

  // The Spanish OCR model has no "@" among its characters: it gives the
  // sign's curve and loop, which count only between a local part and a domain.
  it.each([
    ["contacto(O panaderia.co", "contacto@panaderia.co"],
    ["contacto(0panaderia.co", "contacto@panaderia.co"],
    ["ventas.norte (O) panaderia.com.co", "ventas.norte@panaderia.com.co"],
    ["ventas_1(9 panaderia.co", "ventas_1@panaderia.co"],
    ["contacto(O panaderia", ""],
    ["contacto (oficina) panaderia.co", ""],
    ["contacto@panaderia.co y ventas(O panaderia.co", "contacto@panaderia.co"],
    ["contacto@ panaderia.co", ""],
  ])("reads the e-mail box %j as %j", (email, expected) => {
    const text = COMPANY_RUT.replace("contacto@panaderia.co", email);
    expect(extractRutFields(text).businessEmail).toBe(expected);
  });

  it("gives empty fields for a text that is not a RUT", () => {
    const fields = extractRutFields("Factura de venta 123 · Total $ 25.000");
    expect(Object.values(fields).every((v) => v === "")).toBe(true);
  });
});

describe("the RUT's fields through the real readers", () => {
  const company = makeDocuments(COMPANY_RUT);
  const person = makeDocuments(PERSON_RUT);

  it.each([
    ["a company's PDF", () => fileOf(company.pdf, "RUT.pdf", "application/pdf"), "pdf_text", COMPANY],
    ["a natural person's PDF", () => fileOf(person.pdf, "RUT.pdf", "application/pdf"), "pdf_text", PERSON],
    // The photos' e-mail comes back as "contacto(O panaderia.co" and their
    // box numbers glued to the digits before them ("10203040506. DV 812.").
    ["a photo of a company's RUT through OCR", () => fileOf(company.png, "rut.png", "image/png"), "ocr", COMPANY],
    ["a photo of a natural person's RUT through OCR", () => fileOf(person.png, "rut.png", "image/png"), "ocr", PERSON],
  ] as const)("reads %s", async (_what, file, method, expected) => {
    const read = await readDocumentTextOnNode(file());
    expect(read.method).toBe(method);
    expect(extractRutFields(read.text)).toEqual(expected);
  });
});
