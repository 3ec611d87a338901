// RUT pages for the tests: the numbered boxes of the form, as the readers give
// their text back, for a company and for a natural person.

export const COMPANY_RUT = [
  "Formulario del Registro Único Tributario Hoja Principal",
  "5. Número de Identificación Tributaria (NIT) 9 0 1 2 3 4 5 6 7 6. DV 7 12. Dirección seccional Impuestos de Medellín",
  "24. Tipo de contribuyente Persona jurídica 25. Tipo de documento NIT 26. Número de Identificación 901234567",
  "31. Primer apellido 32. Segundo apellido 33. Primer nombre 34. Otros nombres",
  "35. Razón social PANADERÍA DOÑA ANA S.A.S. 36. Nombre comercial Panadería Doña Ana 37. Sigla",
  "39. Departamento Antioquia 40. Ciudad/Municipio Medellín 41. Dirección principal CL 10 5 20",
  "42. Correo electrónico contacto@panaderia.co 43. Código postal 050021 44. Teléfono 1 3001234567 45. Teléfono 2",
  "46. Código 1081 47. Fecha inicio actividad 20190301",
  "53. Código 05 - Impuesto renta y compl. régimen ordinario 07 - Retención en la fuente a título de renta 54. Código",
].join("\n");

export const PERSON_RUT = [
  "5. Número de Identificación Tributaria (NIT) 1 0 2 0 3 0 4 0 5 0 6. DV 8 12. Dirección seccional Bogotá",
  "24. Tipo de contribuyente Persona natural 25. Tipo de documento Cédula de ciudadanía 26. Número de Identificación 1020304050",
  "31. Primer apellido RESTREPO 32. Segundo apellido GÓMEZ 33. Primer nombre ANA 34. Otros nombres MARÍA",
  "35. Razón social 36. Nombre comercial 37. Sigla",
  "39. Departamento Bogotá D.C. 40. Ciudad/Municipio Bogotá 41. Dirección principal KR 7 72 15 AP 301",
  "42. Correo electrónico 43. Código postal 110221 44. Teléfono 1 601 555 0101 45. Teléfono 2",
  "46. Código 4711 47. Fecha inicio actividad 20200115",
  "53. Código 49 52 49 54. Código",
].join("\n");
